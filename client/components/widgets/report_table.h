#pragma once

#include <QString>
#include <QStringList>

class QTableWidget;
class QTableWidgetItem;
class QWidget;

// A read-only table of figures, right to left: whole rows selected, striped,
// columns as wide as their contents; with `headers`, its columns.
QTableWidget* reportTable(QWidget* parent, const QStringList& headers = {});
// A cell of text, read from the right.
QTableWidgetItem* textItem(const QString& text);
// Amounts read left to right, grouped by three; a zero is left blank. The
// value is kept under Qt::UserRole.
QTableWidgetItem* moneyItem(qint64 value);
