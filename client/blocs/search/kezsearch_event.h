#pragma once

#include <QString>

#include "blocs/search/kezsearch_state.h"

// Search `searchKey` for `query`, one page, with the filters over the extra parameters.
struct SearchFilterChanged {
    QString query;
    QString searchKey;
    int pageNumber = 1;
    SearchParams extraParams;
    SearchParams filters;
    friend bool operator==(const SearchFilterChanged&, const SearchFilterChanged&) = default;
};

// The user picked these records.
struct SelectedItemChanged {
    SearchRecords items;
    friend bool operator==(const SelectedItemChanged&, const SelectedItemChanged&) = default;
};

// Load (OpenParentBranch) or drop (ClearChildBranches) the children of node `nodeID` of `rows`.
struct BranchEvent {
    QString query;
    QString searchKey;
    int pageNumber = 1;
    int nodeID = 0;
    SearchRecords rows;
    SearchParams extraParams;
    SearchParams filters;
    friend bool operator==(const BranchEvent&, const BranchEvent&) = default;
};
struct OpenParentBranch : BranchEvent {};
struct ClearChildBranches : BranchEvent {};

// Opens or closes the inline type-ahead.
struct SearchModeShowChanged {
    friend bool operator==(const SearchModeShowChanged&, const SearchModeShowChanged&) = default;
};
