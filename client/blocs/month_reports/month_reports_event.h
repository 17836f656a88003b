#pragma once

#include <QString>
#include <memory>

#include "datamodel/account_book_sink.h"
#include "datamodel/month_report.h"

// Read the trial balance for these filters and level.
struct LoadTrialBalance {
    MonthReportParams params;
};
// Show the trial balance in another column form (remembered).
struct ChooseTrialForm {
    int columns = 4;
};

// Open the card of params.accountID or params.groupCode from its first page.
struct OpenLedgerCard {
    MonthReportParams params;
    QString title;
};
// The next page of the card on show, if any.
struct LoadMoreLedgerLines {};
// Every page left of the card on show (for a file of the whole card).
struct LoadWholeLedgerCard {};

struct LoadProfitLoss {
    MonthReportParams params;
};

// Read every page of the book for these filters into the sink, then complete
// its file. A book already being written is left (cancelled) for this one.
struct WriteAccountBook {
    AccountBook book = AccountBook::journal;
    MonthReportParams params;
    std::shared_ptr<AccountBookSink> sink;
};
// Stop the book being written; its partial file goes.
struct CancelAccountBook {};
