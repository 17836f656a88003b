#pragma once

// The journal of a date range: the certified vouchers of the book, one
// section per Jalali month with each voucher's number, date, description and
// lines, and the month's debit and credit totals.

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>

#include "datamodel/accounting_voucher.h"

class QPrinter;
class RtlPageDocument;

struct VoucherJournal {
    QDateTime fromDate;
    QDateTime toDate;
    QList<std::shared_ptr<AccountingVoucher>> vouchers;
};

// Draws the journal into a document (not finished).
void drawVoucherJournal(RtlPageDocument& document, const VoucherJournal& journal);
// The journal as a PDF file; throws ReportError on a failure.
void writeVoucherJournalPdf(const VoucherJournal& journal, const QString& path);
// The journal on a printer set up by the print dialog; throws ReportError.
void printVoucherJournal(const VoucherJournal& journal, QPrinter& printer);
