/*
 * Flattens search records into the rows of a three-column table. setRecords resets the model and
 * hands the records to addLevel, which walks them depth first: each tree branch whose children are
 * loaded is followed at once by those children, one level deeper. data then serves each cell on
 * demand: the number column gives the row number, a branch icon and the depth, and the title and
 * subtitle columns are rebuilt from the row builder on every call.
 */
#include "components/search/kezsearch_rows_model.h"

#include <QFont>

#include "app_style.h"
#include "datamodel/material_group_data.h"

SearchRowsModel::SearchRowsModel(SearchRowBuilder rowBuilder, QObject* parent)
    : QAbstractTableModel(parent), rowBuilder_(std::move(rowBuilder)) {}

void SearchRowsModel::setRecords(const SearchRecords& records, int pageNumber, DataStructure structure) {
    beginResetModel();
    rows_.clear();
    // Top-level numbers continue across pages: page 3 with rowsPerPage 10 starts at (3 - 1) * 10 +
    // 1 = 21. A page number of 0 or less counts as page 1.
    addLevel(records, 0, (std::max(pageNumber, 1) - 1) * rowsPerPage + 1, structure);
    endResetModel();
}

void SearchRowsModel::addLevel(const SearchRecords& records, int depth, int firstNumber,
                               DataStructure structure) {
    int number = firstNumber;
    for (const SearchRecord& record : records) {
        Row row{record, depth, number++, Kind::plain};
        // Only in tree mode, and only for records that are MaterialGroupData, is a record treated
        // as a node; any other record stays a plain row.
        const auto node = structure == DataStructure::treeTableData
                              ? std::dynamic_pointer_cast<MaterialGroupData>(record)
                              : nullptr;
        if (node && !node->getChildren().isEmpty()) {
            row.kind = Kind::expanded;
            rows_.append(row);
            const auto children = node->getChildren();
            // Children are numbered from 1 on their own level, and they do not advance the outer
            // counter, so the next top-level record keeps its own number.
            addLevel(SearchRecords(children.cbegin(), children.cend()), depth + 1, 1, structure);
            continue;
        }
        // A node with no loaded children that reports more to load is marked loadable, which draws
        // add_circle where an expanded branch draws remove_circle.
        if (node && node->hasChildrenButNotLoaded()) row.kind = Kind::loadable;
        rows_.append(row);
    }
}

int SearchRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int SearchRowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 3;
}

QVariant SearchRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const Row& row = rows_.at(index.row());
    if (index.column() == 0) {
        if (role == Qt::DisplayRole) return QString::number(row.number);
        if (role == Qt::DecorationRole && row.kind != Kind::plain)
            return materialIcon(
                row.kind == Kind::expanded ? QStringLiteral("remove_circle") : QStringLiteral("add_circle"),
                AppColors::branch);
        if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
        if (role == Qt::UserRole) return row.depth;  // indented with the label
        return {};
    }
    // The texts are built again for every cell and role that is asked for. Without a builder, the
    // title and subtitle cells stay empty.
    const SearchRowTexts texts = rowBuilder_ ? rowBuilder_(row.record) : SearchRowTexts{};
    if (role == Qt::DisplayRole)
        return index.column() == 1 ? texts.title : texts.subtitle.value_or(QString());
    if (role == Qt::ForegroundRole && index.column() == 2) return AppColors::secondaryText;
    if (role == Qt::UserRole) return row.depth;
    return {};
}
