#pragma once

// The journal and the general ledger books as files in the reports folder: a
// PDF whose pages carry their sums to the next, or a worksheet with numeric
// cells. Pages are written as the book holder hands them over, each in a
// worker thread, one after another.

#include <QString>
#include <QStringList>
#include <memory>

#include "datamodel/account_book_sink.h"

struct AccountBookHead {
    QString title;
    QString company;
    QStringList heading;  // the filters, a line each
};

// A new file of the book; throws ReportError when the reports folder or the
// file cannot be made.
std::shared_ptr<AccountBookSink> accountBookFile(AccountBook book, bool pdf, const AccountBookHead& head);

// The column titles of each book, from the right.
QStringList journalColumns();
QStringList generalLedgerColumns();
