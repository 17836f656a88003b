#pragma once

#include <QObject>

#include "blocs/search/kezsearch_state.h"

// The records one search field has selected; forms read and replace them.
class KEZSearchController : public QObject {
    Q_OBJECT
public:
    explicit KEZSearchController(QObject* parent = nullptr) : QObject(parent) {}

    const SearchRecords& selectedItems() const { return selectedItems_; }
    void setSelectedItems(SearchRecords items) {
        selectedItems_ = std::move(items);
        emit changed();
    }

signals:
    void changed();

private:
    SearchRecords selectedItems_;
};
