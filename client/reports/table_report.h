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

    // The text of a cell as the PDF and the screen show it.
    static QString text(const Cell& cell);
};

// Throw ReportError when the file cannot be written; ReportCancelled when
// `cancel` is set between rows.
void writeTablePdf(const TableReport& report, const QString& path, const std::atomic_bool* cancel = nullptr);
void writeTableSheet(const TableReport& report, const QString& path, const QString& workFolder,
                     const std::atomic_bool* cancel = nullptr);
