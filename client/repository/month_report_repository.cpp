#include "repository/month_report_repository.h"

#include <QSettings>

#include "repository/api_client.h"

using namespace Qt::StringLiterals;

namespace {

const QString trialFormKey = u"reports/trialBalanceColumns"_s;

// The reply's "obj" of a success; a refusal sent with status 200 still is one.
template <class T>
T readObject(const QByteArray& body, T (*read)(const JsonValue&)) {
    T out;
    kjson::parseObject(body, [&](const JsonValue& json) {
        if (kjson::find(json, "succeded") && !kjson::boolOr(json, "succeded", true)) {
            const QString message = kjson::textOr(json, "message");
            throw ApiFailure(ApiFailure::Kind::badResponse,
                             message.isEmpty() ? u"succeded: false"_s : message);
        }
        const JsonValue* obj = kjson::find(json, "obj");
        if (!obj || kjson::isNull(*obj)) kjson::fail("obj", "an object is required");
        out = read(kjson::requireObject(*obj, "obj"));
    });
    return out;
}

}  // namespace

MonthReportRepository::MonthReportRepository(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

QCoro::Task<TrialBalance> MonthReportRepository::trialBalance(MonthReportParams params) {
    const ApiResponse response =
        co_await api_->http().post(u"/api/accreport/trialbalance"_s, params.toJsonText());
    co_return readObject<TrialBalance>(response.body, &readTrialBalance);
}

QCoro::Task<LedgerPage> MonthReportRepository::ledgerCard(MonthReportParams params) {
    const ApiResponse response =
        co_await api_->http().post(u"/api/accreport/ledgercard"_s, params.toJsonText());
    co_return readObject<LedgerPage>(response.body, &readLedgerPage);
}

QCoro::Task<ProfitLoss> MonthReportRepository::profitAndLoss(MonthReportParams params) {
    const ApiResponse response =
        co_await api_->http().post(u"/api/accreport/profitloss"_s, params.toJsonText());
    co_return readObject<ProfitLoss>(response.body, &readProfitLoss);
}

QCoro::Task<JournalPage> MonthReportRepository::journal(MonthReportParams params) {
    const ApiResponse response = co_await api_->http().post(u"/api/accreport/journal"_s, params.toJsonText());
    co_return readObject<JournalPage>(response.body, &readJournalPage);
}

QCoro::Task<GeneralLedgerPage> MonthReportRepository::generalLedger(MonthReportParams params) {
    const ApiResponse response =
        co_await api_->http().post(u"/api/accreport/generalledger"_s, params.toJsonText());
    co_return readObject<GeneralLedgerPage>(response.body, &readGeneralLedgerPage);
}

int MonthReportRepository::trialForm() const {
    const int stored = QSettings().value(trialFormKey, 4).toInt();
    return TrialForms::isForm(stored) ? stored : 4;
}

void MonthReportRepository::setTrialForm(int columns) {
    if (TrialForms::isForm(columns)) QSettings().setValue(trialFormKey, columns);
}
