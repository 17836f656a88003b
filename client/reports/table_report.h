#pragma once

// A report that is one table: a title, the filters it was read with, column
// titles and rows of text and whole-rial amounts. Written as a searchable PDF
// (the text is text) or as a worksheet whose amounts are numbers, both right
// to left. The month-end reports are drawn from the state on show and
// written in a worker.

#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <variant>

struct TableReport {
    using Cell = std::variant<QString, qint64>;
    struct Row {
        QList<Cell> cells;
        bool emphasised = false;  // a total
    };
    QString title;
    QStringList heading;    // the filters, a line each
    QString company;        // on every page
    QStringList columns;    // titles, from the right
    QList<double> weights;  // relative widths, one per column
    QList<Row> rows;
    bool landscape = false;  // a wide table's PDF pages lie on their side

    // The text of a cell as the PDF and the screen show it.
    static QString text(const Cell& cell);
};

// A table report written a row at a time, so that its rows need never be in
// memory together. Made from a report's head (every field but the rows);
// each call throws ReportError when the file cannot be written.
class TableReportWriter {
public:
    virtual ~TableReportWriter() = default;
    virtual void add(const TableReport::Row& row) = 0;
    // Writes what is left; the file is complete after it.
    virtual void finish() = 0;
};

// PDF pages; the amounts of `carried` columns are summed down each page and
// carried to the next (a row at the foot of a page and its copy at the top
// of the next), as a journal's pages are.
std::unique_ptr<TableReportWriter> tablePdfWriter(const TableReport& head, const QString& path,
                                                  QList<int> carried = {});
// A worksheet; libxlsxwriter keeps only the row being written in memory, the
// rest in `workFolder`.
std::unique_ptr<TableReportWriter> tableSheetWriter(const TableReport& head, const QString& path,
                                                    const QString& workFolder);

// Throw ReportError when the file cannot be written; ReportCancelled when
// `cancel` is set between rows.
void writeTablePdf(const TableReport& report, const QString& path, const std::atomic_bool* cancel = nullptr);
void writeTableSheet(const TableReport& report, const QString& path, const QString& workFolder,
                     const std::atomic_bool* cancel = nullptr);
