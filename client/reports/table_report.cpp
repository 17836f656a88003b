/*
 * Writes a TableReport either as a PDF through RtlPageDocument or as a worksheet through
 * libxlsxwriter, behind one TableReportWriter interface that takes rows through add() and ends
 * with finish(). The PDF writer repeats the title, company, heading lines and column titles on
 * each page. For the carried columns it keeps running sums, printed at the foot of each page and
 * again at the top of the next. The sheet writer streams rows in constant-memory mode and raises
 * the first libxlsxwriter error it meets. writeRows feeds either writer a whole report, checking
 * for cancellation as it goes.
 */
#include "reports/table_report.h"

#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <numeric>

#include "reports/report_texts.h"
#include "reports/rtl_page_document.h"
#include "reports/voucher_report_writers.h"
#include "repository/extension_methods.h"

using namespace Qt::StringLiterals;

namespace {

constexpr TextStyle kTitle{14, true};
constexpr TextStyle kHeading{9, false};
constexpr TextStyle kColumnTitle{7, true};
constexpr TextStyle kCell{7, false};
constexpr TextStyle kTotal{7, true};
// Rows 0, 256, 512 and so on read the flag, which keeps the atomic load off most rows.
constexpr int kCancelCheckEvery = 256;

void checkCancel(const std::atomic_bool* cancel, qsizetype row) {
    // A null cancel pointer means the run cannot be cancelled. A relaxed load is enough because
    // only the flag itself is read.
    if (cancel && row % kCancelCheckEvery == 0 && cancel->load(std::memory_order_relaxed))
        throw ReportCancelled();
}

}  // namespace

QString TableReport::text(const Cell& cell) {
    if (const auto* amount = std::get_if<qint64>(&cell))
        return *amount == 0 ? QString() : toCommaSeparated(*amount);
    return std::get<QString>(cell);
}

namespace {

class TablePdfWriter final : public TableReportWriter {
public:
    TablePdfWriter(const TableReport& head, const QString& path, QList<int> carried)
        : title_(head.title),
          company_(head.company),
          heading_(head.heading),
          titles_(head.columns),
          document_(pdfFileTarget(path, head.landscape ? PageSize::a4Landscape() : PageSize::a4())),
          carried_(std::move(carried)),
          sums_(head.columns.size(), 0) {
        const double width = document_.contentWidth();
        // Weights are scaled to the content width. Weights 1, 2 and 1 on upright A4 (555.28 points
        // between the margins) give 138.82, 277.64 and 138.82. A zero sum divides by 1 instead.
        const double total = std::accumulate(head.weights.begin(), head.weights.end(), 0.0);
        for (double w : head.weights) columns_.append(TableColumn{width * w / (total > 0 ? total : 1)});
        document_.setPageHeader([this](RtlPageDocument& doc) {
            doc.text(title_, kTitle);
            if (!company_.isEmpty()) doc.text(company_, kHeading);
            for (const QString& line : heading_) doc.text(line, kHeading);
            doc.gap(8);
        });
        document_.setTableHeader([this](RtlPageDocument& doc) {
            doc.tableRow(columns_, titles_, kColumnTitle, 3, 4);
            // The carried-from row appears only after some rows are added. The first page's table
            // header runs from beginTable while rows_ is still 0, so that page has none.
            if (!carried_.isEmpty() && rows_ > 0)
                doc.tableRow(columns_, carriedCells(QString::fromUtf16(TableReportTexts::carriedFrom)),
                             kTotal, 3, 2);
        });
        if (!carried_.isEmpty()) {
            const QString toNext = QString::fromUtf16(TableReportTexts::carriedTo);
            // Room for the carried row at its widest: every figure of thirteen digits.
            QStringList widest(titles_.size());
            for (int c : std::as_const(carried_)) widest[c] = toCommaSeparated(qint64{9'999'999'999'999});
            if (labelColumn() >= 0) widest[labelColumn()] = toNext;
            // The reserve is the height of that widest row plus one point. remaining() keeps this
            // much free on every page of the table, so the footer always fits.
            document_.setTableFooter(document_.tableRowHeight(columns_, widest, kTotal, 3, 2) + 1,
                                     [this, toNext](RtlPageDocument& doc) {
                                         doc.tableRow(columns_, carriedCells(toNext), kTotal, 3, 2);
                                     });
        }
        document_.beginTable();
    }

    void add(const TableReport::Row& row) override {
        QStringList cells;
        for (const auto& cell : row.cells) cells.append(TableReport::text(cell));
        // Emphasised rows are drawn bold, in the same style as the carried rows.
        document_.tableRow(columns_, cells, row.emphasised ? kTotal : kCell, 3, 2);
        // Summed after the row is down: a page it broke carries the rows before it.
        for (int c : std::as_const(carried_)) {
            // A carried column past the row's last cell, or holding text, adds nothing to its sum.
            if (c < row.cells.size())
                if (const auto* amount = std::get_if<qint64>(&row.cells[c])) sums_[c] += *amount;
        }
        ++rows_;
    }

    void finish() override {
        document_.endTable();
        document_.finish();
    }

private:
    // The carried row's label stands in the column before the first figure.
    int labelColumn() const {
        // Example: carried columns 6 and 4 put the label in column 3.
        return carried_.isEmpty() ? -1 : std::max(0, *std::min_element(carried_.begin(), carried_.end()) - 1);
    }
    QStringList carriedCells(const QString& label) const {
        QStringList cells(titles_.size());
        // Sums cover only the rows added so far, so a page's footer shows the total up to that
        // page's last row.
        for (int c : carried_) cells[c] = toCommaSeparated(sums_[c]);
        if (labelColumn() >= 0) cells[labelColumn()] = label;
        return cells;
    }

    QString title_;
    QString company_;
    QStringList heading_;
    QStringList titles_;
    RtlPageDocument document_;
    QList<TableColumn> columns_;
    QList<int> carried_;
    QList<qint64> sums_;
    qint64 rows_ = 0;
};

class TableSheetWriter final : public TableReportWriter {
public:
    TableSheetWriter(const TableReport& head, const QString& path, const QString& workFolder) : path_(path) {
        // Constant-memory mode writes each row to temporary files in tmpdir as it comes, so rows
        // must arrive in row order.
        const QByteArray tmpdir = QFile::encodeName(QDir::toNativeSeparators(workFolder));
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        // The options struct takes a non-const char*, hence the const_cast.
        options.tmpdir = const_cast<char*>(tmpdir.constData());
        const QByteArray name = QFile::encodeName(path);
        workbook_ = workbook_new_opt(name.constData(), &options);
        if (!workbook_) throw ReportError(u"cannot create the workbook %1"_s.arg(path));
        sheet_ = workbook_add_worksheet(workbook_, nullptr);
        if (!sheet_) {
            // A destructor does not run when its constructor throws, so the workbook is freed
            // here.
            lxw_workbook_free(std::exchange(workbook_, nullptr));
            throw ReportError(u"cannot add a worksheet to %1"_s.arg(path));
        }
        // The sheet is shown right to left, so column 0 is the rightmost, matching the PDF's
        // column order.
        worksheet_right_to_left(sheet_);
        bold_ = workbook_add_format(workbook_);
        format_set_bold(bold_);
        money_ = workbook_add_format(workbook_);
        // The "#,##0" format shows whole numbers with thousands separators.
        format_set_num_format(money_, "#,##0");
        boldMoney_ = workbook_add_format(workbook_);
        format_set_num_format(boldMoney_, "#,##0");
        format_set_bold(boldMoney_);
        for (qsizetype c = 0; c < head.weights.size(); ++c) {
            const auto col = static_cast<lxw_col_t>(c);
            // Widths are 30 pixels per unit of weight, so a weight of 2 gives 60 pixels. Any error
            // is only noted.
            note(worksheet_set_column_pixels(sheet_, col, col, 30 * head.weights[c], nullptr));
        }
        // The title and the filters above the table, one a row.
        text(row_++, 0, head.title, bold_);
        // row_ counts sheet rows from 0. With a company and two heading lines, row 4 stays blank
        // and the column titles land on row 5.
        if (!head.company.isEmpty()) text(row_++, 0, head.company, nullptr);
        for (const QString& line : head.heading) text(row_++, 0, line, nullptr);
        ++row_;
        for (qsizetype c = 0; c < head.columns.size(); ++c) text(row_, c, head.columns[c], bold_);
        ++row_;
    }
    ~TableSheetWriter() override {
        if (workbook_) lxw_workbook_free(workbook_);
    }

    void add(const TableReport::Row& line) override {
        for (qsizetype c = 0; c < line.cells.size(); ++c) {
            if (const auto* amount = std::get_if<qint64>(&line.cells[c])) {
                // Amounts are written as numbers, not text, so the sheet can compute with them.
                // The conversion to double is exact up to 2^53.
                note(worksheet_write_number(sheet_, row_, static_cast<lxw_col_t>(c),
                                            static_cast<double>(*amount),
                                            line.emphasised ? boldMoney_ : money_));
            } else {
                text(row_, c, std::get<QString>(line.cells[c]), line.emphasised ? bold_ : nullptr);
            }
        }
        ++row_;
        // Errors from the row's cells are gathered by note() and raised once the whole row is
        // written.
        if (error_ != LXW_NO_ERROR)
            throw ReportError(
                u"cannot write the worksheet: %1"_s.arg(QString::fromUtf8(lxw_strerror(error_))));
    }

    void finish() override {
        if (error_ != LXW_NO_ERROR)
            throw ReportError(
                u"cannot write the worksheet: %1"_s.arg(QString::fromUtf8(lxw_strerror(error_))));
        // workbook_close writes the file and frees the workbook even when it fails. workbook_ is
        // nulled first, so the destructor does not free it again.
        const lxw_error closed = workbook_close(std::exchange(workbook_, nullptr));
        if (closed != LXW_NO_ERROR)
            throw ReportError(
                u"cannot write the workbook %1: %2"_s.arg(path_, QString::fromUtf8(lxw_strerror(closed))));
    }

private:
    void note(lxw_error e) {
        // Only the first error is kept; later ones are dropped.
        if (e != LXW_NO_ERROR && error_ == LXW_NO_ERROR) error_ = e;
    }
    void text(lxw_row_t r, qsizetype c, const QString& value, lxw_format* format) {
        // An empty string is not written, which leaves the cell blank.
        if (value.isEmpty()) return;
        const QByteArray utf8 = value.toUtf8();
        note(worksheet_write_string(sheet_, r, static_cast<lxw_col_t>(c), utf8.constData(), format));
    }

    QString path_;
    lxw_workbook* workbook_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    lxw_format* bold_ = nullptr;
    lxw_format* money_ = nullptr;
    lxw_format* boldMoney_ = nullptr;
    lxw_error error_ = LXW_NO_ERROR;
    lxw_row_t row_ = 0;
};

void writeRows(const TableReport& report, TableReportWriter& writer, const std::atomic_bool* cancel) {
    for (qsizetype r = 0; r < report.rows.size(); ++r) {
        // Checked before each row, so a cancel at row 0 stops the run before anything is added.
        checkCancel(cancel, r);
        writer.add(report.rows[r]);
    }
    // finish runs only after every row is added. A cancel or a throw skips it.
    writer.finish();
}

}  // namespace

std::unique_ptr<TableReportWriter> tablePdfWriter(const TableReport& head, const QString& path,
                                                  QList<int> carried) {
    return std::make_unique<TablePdfWriter>(head, path, std::move(carried));
}

std::unique_ptr<TableReportWriter> tableSheetWriter(const TableReport& head, const QString& path,
                                                    const QString& workFolder) {
    return std::make_unique<TableSheetWriter>(head, path, workFolder);
}

void writeTablePdf(const TableReport& report, const QString& path, const std::atomic_bool* cancel) {
    // No carried columns, so this PDF has no carried sums and no footer reserve.
    TablePdfWriter writer(report, path, {});
    writeRows(report, writer, cancel);
}

void writeTableSheet(const TableReport& report, const QString& path, const QString& workFolder,
                     const std::atomic_bool* cancel) {
    TableSheetWriter writer(report, path, workFolder);
    writeRows(report, writer, cancel);
}
