/*
 * Lays out the voucher journal on right-to-left pages and sends it either to a PDF file or, one
 * page image at a time, to a printer. drawVoucherJournal registers callbacks that draw the page
 * header (title and date range) and the row of column titles. It then sorts the non-null vouchers
 * by date, then by number, and puts consecutive vouchers with the same Jalali year and month under
 * one month heading, closing each group with its debit and credit totals. The two writers differ
 * only in the RtlPageDocument target they build, and each calls finish after drawing.
 */
#include "reports/voucher_journal.h"

#include <QPainter>
#include <QPrinter>
#include <algorithm>

#include "datamodel/accounting_voucher_line.h"
#include "reports/report_texts.h"
#include "reports/rtl_page_document.h"
#include "reports/voucher_report_texts.h"
#include "reports/voucher_report_writers.h"
#include "repository/extension_methods.h"
#include "repository/jalali_calendar.h"

using namespace Qt::StringLiterals;

namespace {
QString t(const char16_t* text) {
    return QString::fromUtf16(text);
}

// One entry per column, in the order the titles and cells are passed to tableRow: code, name,
// description, debit, credit.
const QList<TableColumn> kColumns = {{70}, {130}, {130}, {90}, {90}};
constexpr TextStyle kTitle{14, true};
constexpr TextStyle kRange{11, false};
constexpr TextStyle kMonth{13, true};
constexpr TextStyle kVoucher{10, true};
constexpr TextStyle kColumnTitle{9, false};
constexpr TextStyle kCell{8, false};
constexpr TextStyle kTotal{10, true};

// Keys a voucher by Jalali year and month, e.g. year 1402 and month 7 give 140207. Every undated
// voucher gets 0, so undated vouchers share one group.
int monthKey(const AccountingVoucher& voucher) {
    if (!voucher.voucherDateTime) return 0;
    const JalaliDate date = JalaliDate::fromGregorian(voucher.voucherDateTime->date());
    return date.year * 100 + date.month;
}
}  // namespace

void drawVoucherJournal(RtlPageDocument& doc, const VoucherJournal& journal) {
    const QString title = t(VoucherReportTexts::title);
    const QString range = t(VoucherReportTexts::from) + u' ' + toPersianDateReverse(journal.fromDate) +
                          u"   "_s + t(VoucherReportTexts::to) + u' ' + toPersianDateReverse(journal.toDate);
    doc.setPageHeader([title, range](RtlPageDocument& d) {
        d.text(title, kTitle);
        d.gap(6);
        d.text(range, kRange);
        d.gap(14);
    });
    doc.setTableHeader([](RtlPageDocument& d) {
        d.tableRow(kColumns,
                   {t(ReportTexts::accountCode), t(ReportTexts::accountName), t(ReportTexts::lineDescription),
                    t(ReportTexts::debit), t(ReportTexts::credit)},
                   kColumnTitle, 4, 3);
    });

    // The copy lets nulls be dropped and the order changed without touching the caller's journal.
    auto vouchers = journal.vouchers;
    vouchers.removeAll(nullptr);
    // An undated voucher compares as a default QDateTime. Equal dates fall back to the voucher
    // number, and stable_sort keeps the input order for full ties.
    std::stable_sort(vouchers.begin(), vouchers.end(), [](const auto& a, const auto& b) {
        const QDateTime da = a->voucherDateTime.value_or(QDateTime());
        const QDateTime db = b->voucherDateTime.value_or(QDateTime());
        return da != db ? da < db : a->voucherNumber < b->voucherNumber;
    });
    // When nothing is left after nulls are dropped, the page says so instead of drawing an empty
    // month.
    if (vouchers.isEmpty()) {
        doc.text(t(JournalTexts::none), kRange);
        return;
    }
    // The outer loop opens a month at vouchers[i], and the inner loop moves i past every following
    // voucher with the same monthKey. Because the list is sorted by date, each month's vouchers
    // sit together and each month gets one section.
    for (qsizetype i = 0; i < vouchers.size();) {
        const int month = monthKey(*vouchers[i]);
        // An undated group gets an empty month heading.
        doc.text(vouchers[i]->voucherDateTime ? toPersianMonthYear(*vouchers[i]->voucherDateTime) : QString(),
                 kMonth);
        doc.gap(6);
        // Totals restart for each month and are summed from the drawn lines, not from sums stored
        // on the voucher.
        qint64 debit = 0, credit = 0;
        for (; i < vouchers.size() && monthKey(*vouchers[i]) == month; ++i) {
            const AccountingVoucher& v = *vouchers[i];
            QString heading = t(JournalTexts::voucherNumber) + QString::number(v.voucherNumber);
            if (v.voucherDateTime)
                heading += t(JournalTexts::onDate) + toPersianDateReverse(*v.voucherDateTime);
            // A missing or empty description adds no separator.
            if (v.description && !v.description->isEmpty())
                heading += t(JournalTexts::separator) + *v.description;
            doc.text(heading, kVoucher);
            doc.gap(3);
            doc.beginTable();
            for (const auto& line : v.accountingVoucherLines) {
                // Null lines are neither drawn nor counted in the month's totals.
                if (!line) continue;
                doc.tableRow(kColumns,
                             {lineAccountCode(*line), lineAccountName(*line),
                              line->lineDescription.value_or(QString()), moneyText(line->debit),
                              moneyText(line->credit)},
                             kCell, 4, 2);
                debit += line->debit;
                credit += line->credit;
            }
            doc.endTable();
            doc.gap(10);
        }
        doc.endRow({t(JournalTexts::monthDebit) + moneyText(debit),
                    t(JournalTexts::monthCredit) + moneyText(credit)},
                   kTotal, 24);
        doc.gap(18);
    }
}

void writeVoucherJournalPdf(const VoucherJournal& journal, const QString& path) {
    RtlPageDocument doc(pdfFileTarget(path));
    drawVoucherJournal(doc, journal);
    doc.finish();
}

void printVoucherJournal(const VoucherJournal& journal, QPrinter& printer) {
    // Size, orientation and full-page mode are set here, overriding the print dialog, so the
    // portrait A4 page images line up with the printer's whole page.
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer)) throw ReportError(u"the printer did not start"_s);
    bool firstPage = true;
    QString failure;
    // Pages are drawn at the printer's resolution (at most 300 dpi) and sent
    // one at a time, so a long journal never sits in memory whole.
    const double dpi = std::min(300, std::max(72, printer.resolution()));
    {
        // The resolution is clamped, e.g. a 600 dpi printer gives 300 and a 50 dpi one gives 72.
        // Each finished page image arrives in this callback. Every page after the first asks for a
        // new printer page, and a refusal is kept in failure rather than thrown out of the
        // document. The image is scaled to fit the viewport with its shape kept and drawn from the
        // top-left corner.
        RtlPageDocument doc(imagePageTarget(dpi, [&](const QImage& page) {
            if (!firstPage && !printer.newPage()) failure = u"the printer refused a new page"_s;
            firstPage = false;
            const QRect area = painter.viewport();
            const QSize size = page.size().scaled(area.size(), Qt::KeepAspectRatio);
            painter.drawImage(QRect(area.topLeft(), size), page);
        }));
        drawVoucherJournal(doc, journal);
        doc.finish();
    }
    // A page refusal recorded during drawing is reported in preference to the generic message when
    // the painter also fails to end.
    if (!painter.end() || !failure.isEmpty())
        throw ReportError(failure.isEmpty() ? u"the printer failed"_s : failure);
}
