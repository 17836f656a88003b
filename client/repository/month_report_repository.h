#pragma once

#include <QCoroTask>
#include <memory>

#include "datamodel/month_report.h"

class ApiClient;

// The month-end report calls of the server, and the trial balance form the
// user last chose. Each call throws on a failure (a refusal, no server, a
// reply that does not read), with a text the user can be shown.
class MonthReportRepository {
public:
    explicit MonthReportRepository(std::shared_ptr<ApiClient> api);

    // POST "/api/accreport/trialbalance".
    QCoro::Task<TrialBalance> trialBalance(MonthReportParams params);
    // POST "/api/accreport/ledgercard": one page from params.cursor on.
    QCoro::Task<LedgerPage> ledgerCard(MonthReportParams params);
    // POST "/api/accreport/profitloss".
    QCoro::Task<ProfitLoss> profitAndLoss(MonthReportParams params);
    // POST "/api/accreport/journal": one page of the journal book from params.cursor on.
    QCoro::Task<JournalPage> journal(MonthReportParams params);
    // POST "/api/accreport/generalledger": one page of the general ledger book.
    QCoro::Task<GeneralLedgerPage> generalLedger(MonthReportParams params);

    // The trial balance's column form (2, 4, 6 or 8), kept between runs; 4
    // until the user picks one.
    int trialForm() const;
    void setTrialForm(int columns);

private:
    std::shared_ptr<ApiClient> api_;
};
