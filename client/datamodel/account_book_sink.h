#pragma once

// Where the pages of a book (the journal or the general ledger) go as they
// are read from the server: a file written a page at a time off the window's
// thread, so that a book of any length is never whole in memory.

#include <QFuture>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "datamodel/month_report.h"

// The two books a bookkeeper keeps by law.
enum class AccountBook { journal, generalLedger };

class AccountBookSink {
public:
    virtual ~AccountBookSink() = default;
    // Each call writes one page after the pages before it; its result is
    // empty, or what failed.
    virtual QFuture<QString> addJournalLines(QList<std::shared_ptr<LedgerLine>> lines) = 0;
    virtual QFuture<QString> addLedgerRows(QList<std::shared_ptr<GeneralLedgerRow>> rows) = 0;
    // Every page is in: the file is completed under its final name. The
    // result is that name, or empty with `failure` set. `totals` are the
    // server's for the whole book when it sent them: rows that do not add up
    // to them (a voucher changed while the pages were read) fail the book.
    struct Finished {
        QString path;
        QString failure;
    };
    virtual QFuture<Finished> finish(std::optional<ReportSums> totals) = 0;
    // The book was cancelled or failed: the partial file goes.
    virtual void abandon() = 0;
};
