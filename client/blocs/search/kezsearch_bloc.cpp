/*
 * Runs one search field: each event publishes a KEZSearchState patch built with copyWith. Searches
 * and branch loads go to SearchData, and each takes a number from generation_ so that only the
 * latest reply is applied. Tree branches are attached in place on MaterialGroupData nodes by
 * attachChildren, and treeRevision is bumped so the unchanged row list still redraws. suggestions
 * reads SearchData without touching state.
 */
#include "blocs/search/kezsearch_bloc.h"

#include "datamodel/material_group_data.h"

// Rows that are not MaterialGroupData are skipped. The search descends only into nodes whose
// children are already loaded and stops at the first ID match. Among the new children, only
// MaterialGroupData records are kept.
bool attachChildren(const SearchRecords& rows, const SearchRecords& children, int nodeID) {
    for (const SearchRecord& row : rows) {
        auto node = std::dynamic_pointer_cast<MaterialGroupData>(row);
        if (!node) continue;
        if (node->getID() == nodeID) {
            QList<std::shared_ptr<MaterialGroupData>> nodes;
            for (const SearchRecord& child : children)
                if (auto childNode = std::dynamic_pointer_cast<MaterialGroupData>(child))
                    nodes.append(childNode);
            // Cleared before adding, so reopening a branch replaces its children instead of
            // doubling them.
            node->clearChildren();
            node->addChildren(nodes);
            return true;
        }
        const auto loaded = node->getChildren();
        if (loaded.isEmpty()) continue;
        SearchRecords below(loaded.cbegin(), loaded.cend());
        if (attachChildren(below, children, nodeID)) return true;
    }
    return false;
}

KEZSearchBloc::KEZSearchBloc(std::shared_ptr<SearchData> searchData)
    : Bloc(KEZSearchState{}), searchData_(std::move(searchData)) {
    on<SearchFilterChanged>([this](SearchFilterChanged e) { return _onSearch(std::move(e)); });
    on<OpenParentBranch>([this](OpenParentBranch e) { return _onOpenBranch(std::move(e)); });
    on<ClearChildBranches>([this](ClearChildBranches e) { return _onClearBranch(std::move(e)); });
    on<SelectedItemChanged>([this](SelectedItemChanged e) { return _onSelection(std::move(e)); });
    on<SearchModeShowChanged>([this](SearchModeShowChanged e) { return _onSearchMode(e); });
}

QCoro::Task<SearchResult> KEZSearchBloc::suggestions(QString query, QString searchKey,
                                                     SearchParams extraParams) {
    // A local copy that holds its own reference to SearchData for the length of the await.
    const std::shared_ptr<SearchData> searchData = searchData_;
    // A new text starts at its first page, whatever page the modal was on.
    co_return co_await searchData->getSearchData(query, 1, searchKey, extraParams, {});
}

QCoro::Task<> KEZSearchBloc::_onSearch(SearchFilterChanged event) {
    // Page 2 of an older text says nothing about the new one.
    if (event.query != lastQuery_ || event.searchKey != lastKey_ || event.filters != lastFilters_)
        event.pageNumber = 1;
    // Remembered before the request, so the next event is compared with this one even if this
    // search fails.
    lastQuery_ = event.query;
    lastKey_ = event.searchKey;
    lastFilters_ = event.filters;
    // Branch loads bump the same counter, so a search reply that lands after a branch opened is
    // dropped, and the reverse.
    const quint64 mine = ++generation_;
    // The rows are emptied while loading; the counts stay until the reply replaces them.
    publish(state().copyWith(false, {.loading = true,
                                     .pageNumber = event.pageNumber,
                                     .query = event.query,
                                     .searchedItems = SearchRecords{},
                                     .searchfilters = event.filters,
                                     .message = QString()}));
    SearchResult result;
    QString failure;
    bool failed = false;
    try {
        result = co_await searchData_->getSearchData(event.query, event.pageNumber, event.searchKey,
                                                     event.extraParams, event.filters);
    } catch (...) {
        failed = true;
        failure = describeFailure(std::current_exception());
    }
    if (mine != generation_) co_return;  // a later search or branch load owns the rows now
    // A reply with succeded false but no exception still shows whatever rows came back, with the
    // server's message.
    if (!failed && result.succeded) {
        publish(state().copyWith(false, {.allCount = result.allCount,
                                         .filteredCount = result.filteredCount,
                                         .loading = false,
                                         .pageNumber = result.pageNumber,
                                         .searchedItems = result.results,
                                         .message = QString()}));
        co_return;
    }
    // A failed search has no counts: the old ones would describe another search.
    publish(state().copyWith(false, {.allCount = 0,
                                     .filteredCount = 0,
                                     .loading = false,
                                     .pageNumber = 1,
                                     .searchedItems = failed ? SearchRecords{} : result.results,
                                     .message = failed ? failure : result.message}));
}

QCoro::Task<> KEZSearchBloc::_onOpenBranch(OpenParentBranch event) {
    // A search started after this branch load supersedes it, and this reply is then dropped.
    const quint64 mine = ++generation_;
    // The tree stays drawn while its branch loads.
    publish(state().copyWith(false, {.loading = true, .message = QString()}));
    SearchResult result;
    QString failure;
    bool failed = false;
    try {
        result = co_await searchData_->getChildrenData(event.nodeID, event.pageNumber, event.searchKey,
                                                       event.extraParams, event.filters);
    } catch (...) {
        failed = true;
        failure = describeFailure(std::current_exception());
    }
    if (mine != generation_) co_return;
    if (!failed && result.succeded) {
        // The found flag is not checked: an unmatched node leaves the rows unchanged, yet the
        // revision is still bumped.
        attachChildren(event.rows, result.results, event.nodeID);
        // The counts stay those of the top level.
        publish(state().copyWith(false, {.loading = false,
                                         .searchedItems = event.rows,
                                         .message = QString(),
                                         .treeRevision = state().treeRevision + 1}));
        co_return;
    }
    // The branch stays closed, so it can be opened again.
    publish(state().copyWith(
        false,
        {.loading = false, .searchedItems = event.rows, .message = failed ? failure : result.message}));
}

QCoro::Task<> KEZSearchBloc::_onClearBranch(ClearChildBranches event) {
    // An empty children list empties the node's children, which closes the branch. There is no
    // server call and no generation bump.
    attachChildren(event.rows, {}, event.nodeID);
    publish(state().copyWith(
        false, {.loading = false, .searchedItems = event.rows, .treeRevision = state().treeRevision + 1}));
    co_return;
}

QCoro::Task<> KEZSearchBloc::_onSelection(SelectedItemChanged event) {
    // The only handler that passes true, and it also closes the type-ahead. The next copyWith
    // clears selectionChanged again.
    publish(state().copyWith(true, {.loading = false, .searchMode = false, .selectedItems = event.items}));
    co_return;
}

QCoro::Task<> KEZSearchBloc::_onSearchMode(SearchModeShowChanged) {
    // Flips the type-ahead open or closed and leaves everything else as it was.
    publish(state().copyWith(false, {.searchMode = !state().searchMode}));
    co_return;
}
