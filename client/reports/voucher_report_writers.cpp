/*
 * Writes the voucher as a PDF through RtlPageDocument or as a worksheet through libxlsxwriter,
 * behind the shared VoucherReportWriter base. A caller runs begin once, then addLines for each
 * page of lines, then finish. Each addLines passes every written row to count, which keeps running
 * sums and polls the cancel flag. The PDF writer prints its own counted sums, while the worksheet
 * writer streams rows to disk and takes its totals from the voucher's fields.
 */
#include "reports/voucher_report_writers.h"

#include <xlsxwriter.h>

#include <QDir>
#include <QFile>

#include "datamodel/accounting_code.h"
#include "reports/report_texts.h"
#include "repository/extension_methods.h"

using namespace Qt::StringLiterals;

namespace {
QString t(const char16_t* text) {
    return QString::fromUtf16(text);
}

// Page geometry of the printed voucher, in points.
const QList<TableColumn> kColumns = {{70}, {100}, {100}, {70}, {70}};
constexpr TextStyle kTitle{14, false};
constexpr TextStyle kHeaderText{12, false};
constexpr TextStyle kColumnTitle{12, false};
constexpr TextStyle kCell{8, false};
constexpr TextStyle kSum{12, true};

// count checks the flag once every 256 lines; if cancel is set just after a check, up to 256 more
// rows are written before ReportCancelled is thrown.
constexpr int kCancelCheckEvery = 256;
}  // namespace

// Amounts are shown with comma grouping; the worksheet uses this only for the voucher totals.
QString moneyText(qint64 rials) {
    return toCommaSeparated(rials);
}

QString lineAccountCode(const AccountingVoucherLine& line) {
    return line.accountingCode ? line.accountingCode->accountFullCode() : QString();
}

QString lineAccountName(const AccountingVoucherLine& line) {
    return line.accountingCode ? line.accountingCode->accountFullName() : QString();
}

void VoucherReportWriter::count(const AccountingVoucherLine& line) {
    debit_ += line.debit;
    credit_ += line.credit;
    ++lines_;
    // The sums and count include the current line before the check, so a thrown cancel leaves them
    // matching the rows written.
    if (lines_ % kCancelCheckEvery == 0) checkCancel();
}

void VoucherReportWriter::checkCancel() const {
    // A null flag means the writer is never cancelled; a relaxed load is enough because only the
    // flag itself is read.
    if (cancel_ && cancel_->load(std::memory_order_relaxed)) throw ReportCancelled();
}

// --- PDF ---------------------------------------------------------------------

VoucherPdfWriter::VoucherPdfWriter(const QString& path) : document_(pdfFileTarget(path)) {}

void VoucherPdfWriter::begin(const AccountingVoucher& voucher) {
    // The header texts are members because the page-header callback reads them through this each
    // time it draws.
    title_ = t(ReportTexts::pdfTitle);
    number_ = t(ReportTexts::sheetNumber) + QString::number(voucher.voucherNumber);
    // With no date the label is printed alone; a missing description is handled the same way.
    date_ = t(ReportTexts::pdfDate) +
            (voucher.voucherDateTime ? toPersianDateReverse(*voucher.voucherDateTime) : QString());
    description_ = t(ReportTexts::pdfDescription) + voucher.description.value_or(QString());
    document_.setPageHeader([this](RtlPageDocument& doc) {
        doc.text(title_, kTitle);
        doc.gap(16);
        doc.text(number_, kHeaderText);
        doc.gap(16);
        doc.text(date_, kHeaderText);
        doc.gap(16);
        doc.text(description_, kHeaderText);
        doc.gap(24);
    });
    document_.setTableHeader([](RtlPageDocument& doc) {
        doc.tableRow(kColumns,
                     {t(ReportTexts::accountCode), t(ReportTexts::accountName),
                      t(ReportTexts::lineDescription), t(ReportTexts::debit), t(ReportTexts::credit)},
                     kColumnTitle, 8, 8);
    });
    document_.beginTable();
}

void VoucherPdfWriter::addLines(const VoucherLines& lines) {
    for (const auto& line : lines) {
        if (!line) continue;
        document_.tableRow(
            kColumns,
            {lineAccountCode(*line), lineAccountName(*line), line->lineDescription.value_or(QString()),
             moneyText(line->debit), moneyText(line->credit)},
            kCell, 4, 2);
        count(*line);
    }
}

void VoucherPdfWriter::finish() {
    document_.endTable();
    document_.gap(12);
    // These are the sums counted while writing, so they cover exactly the printed rows.
    document_.endRow({t(ReportTexts::sumDebitLabel) + moneyText(debitTotal()),
                      t(ReportTexts::sumCreditLabel) + moneyText(creditTotal())},
                     kSum, 24);
    document_.finish();
}

// --- worksheet ---------------------------------------------------------------

struct VoucherSheetWriter::Workbook {
    lxw_workbook* workbook = nullptr;
    lxw_worksheet* sheet = nullptr;
    lxw_format* title = nullptr;
    // Kept here because options.tmpdir points into this buffer, which must outlive the workbook.
    QByteArray tmpdir;
    lxw_error error = LXW_NO_ERROR;

    ~Workbook() {
        // An abandoned workbook: its memory and temporary files go, no file is written.
        if (workbook) lxw_workbook_free(workbook);
    }
    // Only the first error is kept, so the batch goes on and the report names the earliest cause.
    void note(lxw_error e) {
        if (e != LXW_NO_ERROR && error == LXW_NO_ERROR) error = e;
    }
    void text(unsigned row, unsigned col, const QString& value, lxw_format* format = nullptr) {
        // An empty value leaves the cell unwritten unless a format is given.
        if (value.isEmpty() && !format) return;
        const QByteArray utf8 = value.toUtf8();
        note(worksheet_write_string(sheet, row, static_cast<lxw_col_t>(col), utf8.constData(), format));
    }
    void number(unsigned row, unsigned col, double value) {
        note(worksheet_write_number(sheet, row, static_cast<lxw_col_t>(col), value, nullptr));
    }
};

VoucherSheetWriter::VoucherSheetWriter(const QString& path, const QString& workFolder)
    : book_(std::make_unique<Workbook>()), path_(path) {
    book_->tmpdir = QFile::encodeName(QDir::toNativeSeparators(workFolder));
    lxw_workbook_options options{};
    // Constant-memory mode flushes each row once a later row begins, so rows must be written in
    // increasing order: header rows 0 to 4, then line rows from 5.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = book_->tmpdir.data();
    options.use_zip64 = LXW_TRUE;  // sheets of a million rows pass 4 GB of XML
    const QByteArray name = QFile::encodeName(path);
    book_->workbook = workbook_new_opt(name.constData(), &options);
    // If either check throws, book_ is already built, so its destructor frees the half-made
    // workbook.
    if (!book_->workbook) throw ReportError(u"cannot create the workbook %1"_s.arg(path));
    book_->sheet = workbook_add_worksheet(book_->workbook, nullptr);
    if (!book_->sheet) throw ReportError(u"cannot add a worksheet to %1"_s.arg(path));
}

VoucherSheetWriter::~VoucherSheetWriter() = default;

void VoucherSheetWriter::begin(const AccountingVoucher& voucher) {
    Workbook& b = *book_;
    worksheet_right_to_left(b.sheet);
    const double widths[] = {80, 160, 200, 200, 150, 150};
    // Six column widths in pixels, one for each title written on row 4.
    for (lxw_col_t c = 0; c < 6; ++c) b.note(worksheet_set_column_pixels(b.sheet, c, c, widths[c], nullptr));

    b.title = workbook_add_format(b.workbook);
    format_set_font_size(b.title, 20);
    format_set_font_color(b.title, 0xC67878);
    format_set_bold(b.title);
    format_set_italic(b.title);

    b.text(0, 0, t(ReportTexts::sheetDate));
    if (voucher.voucherDateTime) b.text(0, 1, toPersianDateFullDescription(*voucher.voucherDateTime));
    b.text(0, 2, t(ReportTexts::sheetNumber) + QString::number(voucher.voucherNumber));
    b.text(0, 3,
           t(ReportTexts::sheetID) + (voucher.voucherID ? QString::number(*voucher.voucherID) : QString()));

    b.text(1, 0, t(ReportTexts::sheetDescription));
    const QByteArray description = voucher.description.value_or(QString()).toUtf8();
    // The description is merged across columns 1 to 5 of row 1.
    b.note(worksheet_merge_range(b.sheet, 1, 1, 1, 5, description.constData(), nullptr));

    b.text(2, 3, t(ReportTexts::rowCount));
    b.text(2, 4, t(ReportTexts::sumDebit));
    b.text(2, 5, t(ReportTexts::sumCredit));
    // The rows are already on disk before they could be summed, so count and totals come from the
    // voucher; without a count that cell stays empty.
    if (voucher.accountingVoucherLinesCount) b.number(3, 3, *voucher.accountingVoucherLinesCount);
    b.text(3, 4, moneyText(voucher.sumDebit.value_or(0)));
    b.text(3, 5, moneyText(voucher.sumCredit.value_or(0)));

    const char16_t* titles[] = {ReportTexts::row,         ReportTexts::accountCode, ReportTexts::accountName,
                                ReportTexts::description, ReportTexts::debit,       ReportTexts::credit};
    for (unsigned c = 0; c < 6; ++c) b.text(4, c, t(titles[c]), b.title);
    row_ = 5;
    if (b.error != LXW_NO_ERROR)
        throw ReportError(u"cannot write the worksheet: %1"_s.arg(QString::fromUtf8(lxw_strerror(b.error))));
}

void VoucherSheetWriter::addLines(const VoucherLines& lines) {
    Workbook& b = *book_;
    for (const auto& line : lines) {
        if (!line) continue;
        // Line number, debit and credit go in as numbers, the other columns as text.
        b.number(row_, 0, line->lineNumber);
        b.text(row_, 1, lineAccountCode(*line));
        b.text(row_, 2, lineAccountName(*line));
        b.text(row_, 3, line->lineDescription.value_or(QString()));
        b.number(row_, 4, line->debit);
        b.number(row_, 5, line->credit);
        ++row_;
        count(*line);
    }
    if (b.error != LXW_NO_ERROR)
        throw ReportError(u"cannot write the worksheet: %1"_s.arg(QString::fromUtf8(lxw_strerror(b.error))));
}

void VoucherSheetWriter::finish() {
    // The pointer is cleared first because workbook_close frees the workbook even when it fails,
    // and the destructor must not free it again.
    lxw_workbook* workbook = std::exchange(book_->workbook, nullptr);
    const lxw_error error = workbook_close(workbook);
    if (error != LXW_NO_ERROR)
        throw ReportError(
            u"cannot write the workbook %1: %2"_s.arg(path_, QString::fromUtf8(lxw_strerror(error))));
}
