#include "report_readback.h"

#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
QByteArray run(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        throw std::runtime_error(
            (program + u" failed: "_s + QString::fromUtf8(process.readAllStandardError())).toStdString());
    return process.readAllStandardOutput();
}

const char* kSheetReader = R"PY(
import json, sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
ws = book.worksheets[0]
out = {"rightToLeft": bool(ws.sheet_view.rightToLeft), "merged": [str(r) for r in ws.merged_cells.ranges],
       "widths": {}, "cells": {}, "styles": {}, "maxRow": ws.max_row, "sheets": len(book.worksheets)}
for letter, dim in ws.column_dimensions.items():
    if dim.width is not None:
        # Stored widths hold the cell padding already: pixels of the default font.
        out["widths"][letter] = round(dim.width * 7)
for row in ws.iter_rows():
    for c in row:
        if c.value is None:
            continue
        out["cells"][c.coordinate] = c.value
        if c.font is not None and (c.font.b or c.font.i or (c.font.sz and c.font.sz != 11)):
            # A theme or indexed colour has no RGB text.
            color = c.font.color.rgb if c.font.color is not None else None
            color = color if isinstance(color, str) else None
            out["styles"][c.coordinate] = {"size": c.font.sz, "bold": bool(c.font.b), "italic": bool(c.font.i),
                                           "color": color}
print(json.dumps(out, ensure_ascii=False))
)PY";
}  // namespace

QStringList ReportReadback::pdfPages(const QString& path) {
    const QString text = QString::fromUtf8(run(u"pdftotext"_s, {u"-enc"_s, u"UTF-8"_s, path, u"-"_s}));
    QStringList pages = text.split(QChar(u'\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

QList<QList<QStringList>> ReportReadback::pdfPageRows(const QString& path) {
    const QString text =
        QString::fromUtf8(run(u"pdftotext"_s, {u"-layout"_s, u"-enc"_s, u"UTF-8"_s, path, u"-"_s}));
    QStringList pages = text.split(QChar(u'\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    static const QRegularExpression gap(u"\\s{2,}"_s);
    QList<QList<QStringList>> out;
    for (const QString& page : pages) {
        QList<QStringList> rows;
        for (const QString& line : page.split(u'\n')) {
            QStringList cells;
            // -layout lays a line out left to right: the last cell is read first.
            for (const QString& cell : normalizedKeepingGaps(line).split(gap, Qt::SkipEmptyParts))
                cells.prepend(cell.trimmed());
            if (!cells.isEmpty()) rows << cells;
        }
        out << rows;
    }
    return out;
}

QString ReportReadback::normalizedKeepingGaps(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text.normalized(QString::NormalizationForm_KC)) {
        const char16_t u = c.unicode();
        if (u >= 0x06F0 && u <= 0x06F9)
            out += QChar(u'0' + (u - 0x06F0));
        else if (u >= 0x0660 && u <= 0x0669)
            out += QChar(u'0' + (u - 0x0660));
        else if (u == 0x200E || u == 0x200F || u == 0x202A || u == 0x202B || u == 0x202C || u == 0x202D ||
                 u == 0x202E || u == 0x2066 || u == 0x2067 || u == 0x2068 || u == 0x2069 || u == 0x0640)
            continue;
        else if (u == 0x200C)
            out += u' ';  // a joiner break reads as a word break once laid out
        else
            out += c;
    }
    return out;
}

QString ReportReadback::normalized(const QString& text) {
    QString out = normalizedKeepingGaps(text);
    static const QRegularExpression blanks(u"[ \\t\\x{00A0}]+"_s);
    out.replace(blanks, u" "_s);
    return out.trimmed();
}

QString ReportReadback::comparable(const QString& text) {
    QString out = normalized(text);
    static const QRegularExpression blanksAndColons(u"[\\s:]"_s);
    out.remove(blanksAndColons);
    return out;
}

QString ReportReadback::asRead(const QString& printed) {
    // The ligature is drawn inside a word only: a lam that ends one word and
    // the alef that starts the next keep their order.
    QStringList words = normalized(printed).split(u' ');
    for (QString& word : words) word.replace(u"لا"_s, u"ال"_s);
    return comparable(words.join(u' '));
}

QStringList ReportReadback::normalizedLines(const QString& text) {
    QStringList lines;
    for (const QString& line : text.split(u'\n')) {
        const QString n = normalized(line);
        if (!n.isEmpty()) lines << n;
    }
    return lines;
}

QJsonObject ReportReadback::sheet(const QString& path) {
    // The system's Python, which carries Debian's openpyxl (a python3 earlier
    // on the PATH may be another installation without it).
    const QString python = QFile::exists(u"/usr/bin/python3"_s) ? u"/usr/bin/python3"_s : u"python3"_s;
    const QByteArray json = run(python, {u"-c"_s, QString::fromUtf8(kSheetReader), path});
    return QJsonDocument::fromJson(json).object();
}
