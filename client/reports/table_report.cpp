#include "reports/table_report.h"

#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <numeric>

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
constexpr int kCancelCheckEvery = 256;

void checkCancel(const std::atomic_bool* cancel, qsizetype row) {
    if (cancel && row % kCancelCheckEvery == 0 && cancel->load(std::memory_order_relaxed))
        throw ReportCancelled();
}

}  // namespace

QString TableReport::text(const Cell& cell) {
    if (const auto* amount = std::get_if<qint64>(&cell))
        return *amount == 0 ? QString() : toCommaSeparated(*amount);
    return std::get<QString>(cell);
}

void writeTablePdf(const TableReport& report, const QString& path, const std::atomic_bool* cancel) {
    RtlPageDocument document(pdfFileTarget(path));
    const double width = RtlPageDocument::pageWidth - 2 * RtlPageDocument::margin;
    const double total = std::accumulate(report.weights.begin(), report.weights.end(), 0.0);
    QList<TableColumn> columns;
    for (double w : report.weights) columns.append(TableColumn{width * w / (total > 0 ? total : 1)});
    document.setPageHeader([&report](RtlPageDocument& doc) {
        doc.text(report.title, kTitle);
        if (!report.company.isEmpty()) doc.text(report.company, kHeading);
        for (const QString& line : report.heading) doc.text(line, kHeading);
        doc.gap(8);
    });
    document.setTableHeader(
        [&](RtlPageDocument& doc) { doc.tableRow(columns, report.columns, kColumnTitle, 3, 4); });
    document.beginTable();
    for (qsizetype r = 0; r < report.rows.size(); ++r) {
        checkCancel(cancel, r);
        QStringList cells;
        for (const auto& cell : report.rows[r].cells) cells.append(TableReport::text(cell));
        document.tableRow(columns, cells, report.rows[r].emphasised ? kTotal : kCell, 3, 2);
    }
    document.endTable();
    document.finish();
}

void writeTableSheet(const TableReport& report, const QString& path, const QString& workFolder,
                     const std::atomic_bool* cancel) {
    const QByteArray tmpdir = QFile::encodeName(QDir::toNativeSeparators(workFolder));
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(tmpdir.constData());
    const QByteArray name = QFile::encodeName(path);
    lxw_workbook* workbook = workbook_new_opt(name.constData(), &options);
    if (!workbook) throw ReportError(u"cannot create the workbook %1"_s.arg(path));
    struct Free {
        lxw_workbook*& book;
        ~Free() {
            if (book) lxw_workbook_free(book);
        }
    } freeOnFailure{workbook};
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    if (!sheet) throw ReportError(u"cannot add a worksheet to %1"_s.arg(path));
    lxw_error error = LXW_NO_ERROR;
    auto note = [&error](lxw_error e) {
        if (e != LXW_NO_ERROR && error == LXW_NO_ERROR) error = e;
    };
    worksheet_right_to_left(sheet);
    lxw_format* bold = workbook_add_format(workbook);
    format_set_bold(bold);
    lxw_format* money = workbook_add_format(workbook);
    format_set_num_format(money, "#,##0");
    lxw_format* boldMoney = workbook_add_format(workbook);
    format_set_num_format(boldMoney, "#,##0");
    format_set_bold(boldMoney);
    for (qsizetype c = 0; c < report.weights.size(); ++c) {
        const auto col = static_cast<lxw_col_t>(c);
        note(worksheet_set_column_pixels(sheet, col, col, 30 * report.weights[c], nullptr));
    }
    lxw_row_t row = 0;
    auto text = [&](lxw_row_t r, qsizetype c, const QString& value, lxw_format* format) {
        if (value.isEmpty()) return;
        const QByteArray utf8 = value.toUtf8();
        note(worksheet_write_string(sheet, r, static_cast<lxw_col_t>(c), utf8.constData(), format));
    };
    // The title and the filters above the table, one a row.
    text(row++, 0, report.title, bold);
    if (!report.company.isEmpty()) text(row++, 0, report.company, nullptr);
    for (const QString& line : report.heading) text(row++, 0, line, nullptr);
    ++row;
    for (qsizetype c = 0; c < report.columns.size(); ++c) text(row, c, report.columns[c], bold);
    ++row;
    for (qsizetype r = 0; r < report.rows.size(); ++r, ++row) {
        checkCancel(cancel, r);
        const auto& line = report.rows[r];
        for (qsizetype c = 0; c < line.cells.size(); ++c) {
            if (const auto* amount = std::get_if<qint64>(&line.cells[c])) {
                note(worksheet_write_number(sheet, row, static_cast<lxw_col_t>(c),
                                            static_cast<double>(*amount),
                                            line.emphasised ? boldMoney : money));
            } else {
                text(row, c, std::get<QString>(line.cells[c]), line.emphasised ? bold : nullptr);
            }
        }
    }
    if (error != LXW_NO_ERROR)
        throw ReportError(u"cannot write the worksheet: %1"_s.arg(QString::fromUtf8(lxw_strerror(error))));
    const lxw_error closed = workbook_close(std::exchange(workbook, nullptr));
    if (closed != LXW_NO_ERROR)
        throw ReportError(
            u"cannot write the workbook %1: %2"_s.arg(path, QString::fromUtf8(lxw_strerror(closed))));
}
