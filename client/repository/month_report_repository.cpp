/*
 * Posts the month-end report parameters to one accreport endpoint per report. Each reply is read
 * with readSucceededObject and the matching reader, so a status-200 refusal still throws with the
 * server's message. The trial balance column form is kept in QSettings under one key, and
 * TrialForms::isForm checks it on both read and write.
 */
#include "repository/month_report_repository.h"

#include <QSettings>

#include "repository/api_client.h"
#include "repository/form_reply.h"

using namespace Qt::StringLiterals;

namespace {

const QString trialFormKey = u"reports/trialBalanceColumns"_s;

}  // namespace

MonthReportRepository::MonthReportRepository(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

QCoro::Task<TrialBalance> MonthReportRepository::trialBalance(MonthReportParams params) {
    const ApiResponse response =
        co_await api_->http().post(u"/api/accreport/trialbalance"_s, params.toJsonText());
    co_return readSucceededObject<TrialBalance>(response.body, &readTrialBalance);
}

QCoro::Task<LedgerPage> MonthReportRepository::ledgerCard(MonthReportParams params) {
    const ApiResponse response =
        co_await api_->http().post(u"/api/accreport/ledgercard"_s, params.toJsonText());
    co_return readSucceededObject<LedgerPage>(response.body, &readLedgerPage);
}

QCoro::Task<ProfitLoss> MonthReportRepository::profitAndLoss(MonthReportParams params) {
    const ApiResponse response =
        co_await api_->http().post(u"/api/accreport/profitloss"_s, params.toJsonText());
    co_return readSucceededObject<ProfitLoss>(response.body, &readProfitLoss);
}

QCoro::Task<JournalPage> MonthReportRepository::journal(MonthReportParams params) {
    const ApiResponse response = co_await api_->http().post(u"/api/accreport/journal"_s, params.toJsonText());
    co_return readSucceededObject<JournalPage>(response.body, &readJournalPage);
}

QCoro::Task<GeneralLedgerPage> MonthReportRepository::generalLedger(MonthReportParams params) {
    const ApiResponse response =
        co_await api_->http().post(u"/api/accreport/generalledger"_s, params.toJsonText());
    co_return readSucceededObject<GeneralLedgerPage>(response.body, &readGeneralLedgerPage);
}

int MonthReportRepository::trialForm() const {
    // A stored value that TrialForms::isForm rejects, such as one edited by hand, falls back to 4
    // just like a missing one.
    const int stored = QSettings().value(trialFormKey, 4).toInt();
    return TrialForms::isForm(stored) ? stored : 4;
}

void MonthReportRepository::setTrialForm(int columns) {
    // A column count that isForm rejects is ignored, so the last accepted choice stays stored.
    if (TrialForms::isForm(columns)) QSettings().setValue(trialFormKey, columns);
}
