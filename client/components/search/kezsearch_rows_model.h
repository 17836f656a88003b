#pragma once

#include <QAbstractTableModel>

#include "blocs/base_state.h"
#include "components/search/kezsearch_filter_field.h"

// The rows of a search list: one page of records, or a tree laid out depth
// first with its loaded branches. Columns: number, title, subtitle.
class SearchRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class Kind { plain, expanded, loadable };
    struct Row {
        SearchRecord record;
        int depth = 0;
        int number = 0;
        Kind kind = Kind::plain;
    };
    static constexpr int rowsPerPage = 10;
    static constexpr int branchIndent = 100;  // pixels per level, from the start edge

    SearchRowsModel(SearchRowBuilder rowBuilder, QObject* parent = nullptr);

    // Lays out `records`, numbering the top level from page `pageNumber`.
    void setRecords(const SearchRecords& records, int pageNumber, DataStructure structure);
    const Row& rowAt(int row) const { return rows_.at(row); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    void addLevel(const SearchRecords& records, int depth, int firstNumber, DataStructure structure);

    SearchRowBuilder rowBuilder_;
    QList<Row> rows_;
};
