#include "components/widgets/report_table.h"

#include <QHeaderView>
#include <QTableWidget>

#include "repository/extension_methods.h"

QTableWidget* reportTable(QWidget* parent, const QStringList& headers) {
    auto* table = new QTableWidget(parent);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setAlternatingRowColors(true);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(false);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->setLayoutDirection(Qt::RightToLeft);
    if (!headers.isEmpty()) {
        table->setColumnCount(static_cast<int>(headers.size()));
        table->setHorizontalHeaderLabels(headers);
    }
    return table;
}

QTableWidgetItem* textItem(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

QTableWidgetItem* moneyItem(qint64 value) {
    auto* item = new QTableWidgetItem(value == 0 ? QString() : toCommaSeparated(value));
    item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    item->setData(Qt::UserRole, value);
    return item;
}
