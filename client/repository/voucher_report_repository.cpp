/*
 * Fetches one page of a voucher's lines, and the vouchers of the monthly tax file. linesPage goes
 * through getOrExplain with the account-not-found text and insists on a voucher in obj.
 * monthlyTaxFile sends a GET that carries the request both as query items and as a JSON body. It
 * rejects any status but 200 and reads obj as a list.
 */
#include "repository/voucher_report_repository.h"

#include <QUrlQuery>

#include "datamodel/accounting_voucher_line.h"
#include "datamodel/mapable.h"
#include "repository/api_client.h"
#include "repository/form_reply.h"
#include "repository/repository_texts.h"

using namespace Qt::StringLiterals;

void MonthlyTaxFileRequest::writeJson(JsonWriter& out) const {
    // The keys are always written in the same order: fromDate, toDate, yearID, preview.
    out.beginObject();
    out.key("fromDate").value(fromDate);
    out.key("toDate").value(toDate);
    out.key("yearID").value(yearID);
    out.key("preview").value(preview);
    out.endObject();
}

VoucherReportRepository::VoucherReportRepository(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

QCoro::Task<AccountingVoucher> VoucherReportRepository::linesPage(int voucherID, int fiscalYearID,
                                                                  int pageSize, int pageNumber) {
    // The voucher calls answer a missing voucher with the same text as an account.
    const QString notFound = QString::fromUtf16(RepositoryTexts::accountNotFound);
    // Each arg fills the lowest remaining placeholder: voucher 12, year 3, size 50 and page 1 give
    // /api/accvoucher/refresh/12/3/50/1.
    const QString path = u"/api/accvoucher/refresh/%1/%2/%3/%4"_s.arg(voucherID)
                             .arg(fiscalYearID)
                             .arg(pageSize)
                             .arg(pageNumber);
    const ApiResponse response = co_await getOrExplain(api_->http(), path, notFound);
    std::shared_ptr<AccountingVoucher> voucher;
    kjson::parseObject(response.body, [&](const JsonValue& json) {
        voucher = kjson::optionalRecord<AccountingVoucher>(json, "obj");
    });
    // No voucher is no voucher to print: never the empty one in its place.
    if (!voucher) throw ApiFailure(ApiFailure::Kind::badResponse, notFound, response);
    co_return std::move(*voucher);
}

QCoro::Task<QList<std::shared_ptr<AccountingVoucher>>> VoucherReportRepository::monthlyTaxFile(
    MonthlyTaxFileRequest request) {
    // The values travel in the body and again in the query.
    QUrlQuery query;
    query.addQueryItem(u"fromDate"_s, toIsoText(request.fromDate));
    query.addQueryItem(u"toDate"_s, toIsoText(request.toDate));
    query.addQueryItem(u"yearID"_s, QString::number(request.yearID));
    // preview travels as the literal text true or false.
    query.addQueryItem(u"preview"_s, request.preview ? u"true"_s : u"false"_s);
    ApiRequest call = ApiRequest::get(u"/api/accvoucherreport/monthlytaxfile"_s, query);
    call.body = jsonTextOf(request);
    const ApiResponse response = co_await api_->http().send(std::move(call));
    // A non-200 reply that send returns is reported with the connection-error text, and the
    // response is attached to the failure.
    if (response.statusCode != 200)
        throw ApiFailure(ApiFailure::Kind::badResponse, QString::fromUtf16(RepositoryTexts::connectionError),
                         response);
    QList<std::shared_ptr<AccountingVoucher>> vouchers;
    kjson::parseObject(response.body, [&](const JsonValue& json) {
        // When optionalList gives nothing, the result is an empty list instead of a failure.
        vouchers = kjson::optionalList<AccountingVoucher>(json, "obj", true)
                       .value_or(QList<std::shared_ptr<AccountingVoucher>>{});
    });
    co_return vouchers;
}
