#include "components/widgets/table_paging_controller.h"

TablePagingController::TablePagingController(QObject* parent) : QObject(parent) {}

namespace {
bool store(int& field, int value) {
    if (field == value) return false;
    field = value;
    return true;
}
}  // namespace

void TablePagingController::setPageSize(int value) {
    if (store(m_pageSize, value)) emit changed();
}

void TablePagingController::setPageIndex(int value) {
    if (store(m_pageIndex, value)) emit changed();
}

void TablePagingController::setRowCount(int value) {
    if (store(m_rowCount, value)) emit changed();
}
