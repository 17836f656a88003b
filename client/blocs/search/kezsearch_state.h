#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "datamodel/mapable.h"
#include "repository/search_data.h"

using SearchRecord = std::shared_ptr<Mapable>;
using SearchRecords = QList<SearchRecord>;

// How a search field presents itself.
enum class SearchType { autocomplete, autocompleteSearch, searchButton };
// How many records a field selects.
enum class SelectType { singleItemSelect };

// What a search field and its modal show.
struct KEZSearchState {
    QString query;
    SearchRecords searchedItems;  // one page, or the top level of a tree with its loaded branches
    SearchRecords selectedItems;
    SearchParams searchfilters;
    int pageNumber = 1;
    int allCount = 0;
    int filteredCount = 0;
    bool loading = false;
    bool searchMode = false;        // the inline type-ahead is open
    bool selectionChanged = false;  // this state carries a new selection
    // Why the last search failed ("" when it did not, or the server gave no reason).
    QString message;
    // Bumped whenever a branch opens or closes: the nodes change in place, so
    // the row list alone would compare equal and the tree would not be redrawn.
    int treeRevision = 0;

    struct Patch {
        std::optional<int> allCount;
        std::optional<int> filteredCount;
        std::optional<bool> loading;
        std::optional<int> pageNumber;
        std::optional<QString> query;
        std::optional<bool> searchMode;
        std::optional<SearchRecords> searchedItems;
        std::optional<SearchParams> searchfilters;
        std::optional<SearchRecords> selectedItems;
        std::optional<QString> message;
        std::optional<int> treeRevision;
    };

    // selectionChanged is never carried over; an absent field keeps its value.
    KEZSearchState copyWith(bool selectionChanged, Patch patch = {}) const {
        KEZSearchState next = *this;
        next.selectionChanged = selectionChanged;
        if (patch.allCount) next.allCount = *patch.allCount;
        if (patch.filteredCount) next.filteredCount = *patch.filteredCount;
        if (patch.loading) next.loading = *patch.loading;
        if (patch.pageNumber) next.pageNumber = *patch.pageNumber;
        if (patch.query) next.query = *patch.query;
        if (patch.searchMode) next.searchMode = *patch.searchMode;
        if (patch.searchedItems) next.searchedItems = *patch.searchedItems;
        if (patch.searchfilters) next.searchfilters = *patch.searchfilters;
        if (patch.selectedItems) next.selectedItems = *patch.selectedItems;
        if (patch.message) next.message = *patch.message;
        if (patch.treeRevision) next.treeRevision = *patch.treeRevision;
        return next;
    }

    friend bool operator==(const KEZSearchState&, const KEZSearchState&) = default;
};
