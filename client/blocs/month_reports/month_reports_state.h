#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "datamodel/month_report.h"

// What the trial balance screen shows. The report and the filters it was
// read with compare by identity.
struct TrialBalanceState {
    bool isLoading = false;
    std::shared_ptr<const TrialBalance> report;
    std::shared_ptr<const MonthReportParams> params;
    int form = 4;  // the column form: 2, 4, 6 or 8
    QString failure;

    friend bool operator==(const TrialBalanceState&, const TrialBalanceState&) = default;
};

// The ledger card: the lines read so far, page by page, and where the next
// page starts.
struct LedgerCardState {
    bool isLoading = false;  // the first page
    bool isLoadingMore = false;
    std::shared_ptr<const MonthReportParams> params;
    QString title;  // the account or group of the card
    std::optional<ReportSums> opening;
    std::optional<ReportSums> totals;
    QList<std::shared_ptr<LedgerLine>> lines;
    std::optional<QString> nextCursor;
    QString failure;

    bool hasMore() const { return nextCursor.has_value(); }
    friend bool operator==(const LedgerCardState&, const LedgerCardState&) = default;
};

struct ProfitLossState {
    bool isLoading = false;
    std::shared_ptr<const ProfitLoss> report;
    std::shared_ptr<const MonthReportParams> params;
    QString failure;

    friend bool operator==(const ProfitLossState&, const ProfitLossState&) = default;
};

// A book being written page by page, and how the last one ended.
struct AccountBookState {
    bool isWriting = false;
    qint64 rowsWritten = 0;
    std::optional<ReportSums> totals;  // the journal's, from its first page
    QString writtenPath;               // the file of the last book completed
    QString failure;
    bool cancelled = false;

    friend bool operator==(const AccountBookState&, const AccountBookState&) = default;
};
