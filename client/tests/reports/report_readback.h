#pragma once

// Reads report files back the way a user's tools would: the PDF's text through
// pdftotext, the workbook through openpyxl.

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace ReportReadback {
// The text of each page, in reading order.
QStringList pdfPages(const QString& path);
// Each page as its physical lines (pdftotext -layout), each line as its
// cells (runs two or more blanks apart) in reading order, right to left.
QList<QList<QStringList>> pdfPageRows(const QString& path);
// Persian and Arabic digits as ASCII, direction marks and tatweel dropped,
// Unicode compatibility forms folded, runs of blanks as one blank, trimmed.
QString normalized(const QString& text);
// The same without folding blanks.
QString normalizedKeepingGaps(const QString& text);
// Text of a PDF as compared: normalized, without blanks (pdftotext splits
// words where Vazirmatn's glyphs leave room) and without label colons (it
// sets them beside the figure that follows).
QString comparable(const QString& text);
// Printed text as pdftotext gives it back: comparable, and with the two
// letters of the lam-alef ligature in the order it lists them (drawing order).
QString asRead(const QString& printed);
// The lines of a text, normalized, empty ones dropped.
QStringList normalizedLines(const QString& text);
// {"rightToLeft": bool, "merged": ["B2:F2"], "widths": {"A": px}, "cells": {"A1": value},
//  "styles": {"A5": {"size", "color", "bold", "italic"}}, "maxRow": n} of the first sheet.
QJsonObject sheet(const QString& path);
}  // namespace ReportReadback
