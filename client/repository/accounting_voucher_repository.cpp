/*
 * Sends the accounting voucher form's calls and keeps one local preference. Calls that answer with
 * a voucher go through voucherOrNone, which yields the optional record under "obj" and turns a
 * server refusal into an ApiFailure carrying the server's message or the voucher-not-found text.
 * Calls that answer with a form reply go through postForReply, which turns a refusal with a
 * message into a Reply instead of an exception. Line calls add the detail page size and number as
 * query items.
 */
#include "repository/accounting_voucher_repository.h"

#include <QSettings>
#include <QUrlQuery>

#include "datamodel/json_write.h"
#include "repository/api_client.h"
#include "repository/repository_texts.h"

using namespace Qt::StringLiterals;

AccountingVoucherRepository::AccountingVoucherRepository(std::shared_ptr<ApiClient> api)
    : api_(std::move(api)) {}

// Serializes the four key fields that identify a voucher, used as the POST body of delete and
// certainChange.
QByteArray AccountingVoucherRepository::keyBody(const VoucherKey& key) {
    JsonWriter out;
    out.beginObject();
    out.key("voucherID").value(key.voucherID);
    out.key("fiscalYearID").value(key.fiscalYearID);
    out.key("pointID").value(key.pointID);
    out.key("tenantID").value(key.tenantID);
    out.endObject();
    return out.take();
}

QCoro::Task<AccountingVoucherRepository::Voucher> AccountingVoucherRepository::voucherOrNone(
    QByteArray method, QString path, QByteArray body) {
    const QString fallback = QString::fromUtf16(RepositoryTexts::voucherNotFound);
    ApiResponse response;
    try {
        // Only the exact method "GET" is sent as a GET; any other value posts body.
        if (method == "GET")
            response = co_await api_->http().get(std::move(path));
        else
            response = co_await api_->http().post(std::move(path), std::move(body));
    } catch (const ApiFailure& failure) {
        // A refusal (void of a certified voucher, another tenant's voucher)
        // tells the user the server's reason.
        if (failure.kind() != ApiFailure::Kind::badResponse || !failure.response()) throw;
        const QString message = serverMessageOf(failure);
        // The original response is kept on the new failure; only the text is replaced.
        throw ApiFailure(ApiFailure::Kind::badResponse, message.isEmpty() ? fallback : message,
                         failure.response());
    }
    // A reply that arrived without throwing but with a status other than 200 is also reported with
    // the fallback text.
    if (response.statusCode != 200) throw ApiFailure(ApiFailure::Kind::badResponse, fallback, response);
    Voucher voucher;
    kjson::parseObject(response.body, [&](const JsonValue& json) {
        // The result is empty when "obj" holds no voucher, so callers must handle none.
        voucher = kjson::optionalRecord<AccountingVoucher>(json, "obj");
    });
    co_return voucher;
}

QCoro::Task<AccountingVoucherRepository::Reply> AccountingVoucherRepository::postForReply(QString path,
                                                                                          QByteArray body,
                                                                                          QUrlQuery query) {
    ApiResponse response;
    try {
        response = co_await api_->http().post(std::move(path), std::move(body), std::move(query));
    } catch (const ApiFailure& failure) {
        // A refusal by status (a certified voucher) reads as the envelope's
        // refusal: the user sees the server's word alone.
        if (failure.kind() != ApiFailure::Kind::badResponse) throw;
        Reply refused;
        refused.message = serverMessageOf(failure);
        // With no server message there is nothing to show as a refusal, so the original failure is
        // rethrown.
        if (refused.message.isEmpty()) throw;
        co_return refused;
    }
    co_return Reply::decode(response.body);
}

QCoro::Task<AccountingVoucherRepository::Voucher> AccountingVoucherRepository::create(int fiscalYearID) {
    QByteArray noBody;
    // Create is a GET with an empty body, keyed only by the fiscal year.
    co_return co_await voucherOrNone("GET", u"/api/accvoucher/create/%1"_s.arg(fiscalYearID),
                                     std::move(noBody));
}

QCoro::Task<AccountingVoucherRepository::Reply> AccountingVoucherRepository::insert(
    AccountingVoucher voucher) {
    QUrlQuery noQuery;  // built before the co_await: GCC 12 and brace lists inside it
    co_return co_await postForReply(u"/api/accvoucher/insert"_s, voucher.toJsonText(), std::move(noQuery));
}

QCoro::Task<AccountingVoucherRepository::Reply> AccountingVoucherRepository::update(
    AccountingVoucher voucher) {
    QUrlQuery noQuery;  // built before the co_await: GCC 12 and brace lists inside it
    co_return co_await postForReply(u"/api/accvoucher/update"_s, voucher.toJsonText(), std::move(noQuery));
}

QCoro::Task<AccountingVoucherRepository::Voucher> AccountingVoucherRepository::deleteVoucher(VoucherKey key) {
    co_return co_await voucherOrNone("POST", u"/api/accvoucher/delete"_s, keyBody(key));
}

QCoro::Task<AccountingVoucherRepository::Voucher> AccountingVoucherRepository::certainChange(VoucherKey key) {
    co_return co_await voucherOrNone("POST", u"/api/accvoucher/certainchange"_s, keyBody(key));
}

QCoro::Task<AccountingVoucherRepository::Voucher> AccountingVoucherRepository::refresh(int voucherID,
                                                                                       int fiscalYearID,
                                                                                       int pageSize,
                                                                                       int pageNumber) {
    // The arguments fill the path in order: voucherID 5, fiscal year 2, page size 100 and page 1
    // give /api/accvoucher/refresh/5/2/100/1.
    const QString path = u"/api/accvoucher/refresh/%1/%2/%3/%4"_s.arg(voucherID)
                             .arg(fiscalYearID)
                             .arg(pageSize)
                             .arg(pageNumber);
    QByteArray noBody;
    co_return co_await voucherOrNone("GET", path, std::move(noBody));
}

QCoro::Task<AccountingVoucherRepository::Reply> AccountingVoucherRepository::lineCall(
    QString path, AccountingVoucherLine line, int pageSize, int pageNumber) {
    QUrlQuery query;
    // The page parameters go in the query, not the body, which holds the line's map text.
    query.addQueryItem(u"detailPageSize"_s, QString::number(pageSize));
    query.addQueryItem(u"detailPageNumber"_s, QString::number(pageNumber));
    co_return co_await postForReply(std::move(path), line.toMapText(), std::move(query));
}

QCoro::Task<AccountingVoucherRepository::Reply> AccountingVoucherRepository::insertLine(
    AccountingVoucherLine line, int pageSize, int pageNumber) {
    co_return co_await lineCall(u"/api/accvoucher/insertline"_s, std::move(line), pageSize, pageNumber);
}

QCoro::Task<AccountingVoucherRepository::Reply> AccountingVoucherRepository::insertLines(
    int voucherID, int fiscalYearID, QList<AccountingVoucherLine> lines, int pageSize, int pageNumber) {
    JsonWriter body;
    body.beginObject();
    body.key("voucherID").value(voucherID);
    body.key("fiscalYearID").value(fiscalYearID);
    body.key("lines").beginArray();
    // Only what the server reads of a batch line, so that a batch of 10,000
    // stays within a request's size (2 MiB).
    for (const AccountingVoucherLine& line : lines) {
        body.beginObject();
        body.key("accountID").value(line.accountID);
        body.key("lineDescription").value(line.lineDescription);
        body.key("debit").value(line.debit);
        body.key("credit").value(line.credit);
        // lineDateTime is written only when set, and referToLineGroup only when set and nonzero,
        // so 0 and absent reach the server alike.
        if (line.lineDateTime) body.key("lineDateTime").value(*line.lineDateTime);
        if (line.referToLineGroup.value_or(0) != 0)
            body.key("referToLineGroup").value(*line.referToLineGroup);
        body.endObject();
    }
    body.endArray();
    body.endObject();
    // This is the same page query as lineCall, since the batch body is built here rather than from
    // toMapText.
    QUrlQuery query;
    query.addQueryItem(u"detailPageSize"_s, QString::number(pageSize));
    query.addQueryItem(u"detailPageNumber"_s, QString::number(pageNumber));
    co_return co_await postForReply(u"/api/accvoucher/insertlines"_s, body.take(), std::move(query));
}

QCoro::Task<CheckedLines> AccountingVoucherRepository::checkLines(CheckLinesRequest request) {
    const ApiResponse response =
        co_await api_->http().post(u"/api/accvoucher/checklines"_s, request.toJsonText());
    // The reply body is handed to readSucceededObject with readCheckedLines as the reader of its
    // object.
    co_return readSucceededObject<CheckedLines>(response.body, &readCheckedLines);
}

QCoro::Task<AccountingVoucherRepository::Reply> AccountingVoucherRepository::deleteLine(
    AccountingVoucherLine line, int pageSize, int pageNumber) {
    co_return co_await lineCall(u"/api/accvoucher/deleteline"_s, std::move(line), pageSize, pageNumber);
}

namespace {
const QString enterMovesDownKey = QStringLiteral("voucher/enterMovesDown");
}

bool AccountingVoucherRepository::enterMovesDown() const {
    // A default QSettings reads the application's settings; the value is false until
    // setEnterMovesDown stores one.
    return QSettings().value(enterMovesDownKey, false).toBool();
}

void AccountingVoucherRepository::setEnterMovesDown(bool down) {
    QSettings().setValue(enterMovesDownKey, down);
}
