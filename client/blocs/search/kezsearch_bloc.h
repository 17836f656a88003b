#pragma once

#include <memory>

#include "blocs/bloc.h"
#include "blocs/search/kezsearch_event.h"
#include "blocs/search/kezsearch_state.h"

// Attaches `children` to the node `nodeID` of `rows`, depth first; the
// nodes change in place. Returns whether the node was found.
bool attachChildren(const SearchRecords& rows, const SearchRecords& children, int nodeID);

// The state of one search field and its modal: the rows of the latest
// search, its counts, the filters and the selection.
class KEZSearchBloc : public Bloc<KEZSearchState> {
public:
    explicit KEZSearchBloc(std::shared_ptr<SearchData> searchData);

    // Suggestions for the inline type-ahead: one page of `searchKey` for
    // `query` on the current page, without filters; touches no state.
    QCoro::Task<SearchResult> suggestions(QString query, QString searchKey, SearchParams extraParams);

private:
    QCoro::Task<> _onSearch(SearchFilterChanged event);
    QCoro::Task<> _onOpenBranch(OpenParentBranch event);
    QCoro::Task<> _onClearBranch(ClearChildBranches event);
    QCoro::Task<> _onSelection(SelectedItemChanged event);
    QCoro::Task<> _onSearchMode(SearchModeShowChanged event);

    std::shared_ptr<SearchData> searchData_;
    // Bumped by every request: a reply that is not for the latest one is dropped.
    quint64 generation_ = 0;
    // What the last search asked for; a change of text, kind or filter starts at page 1.
    QString lastQuery_;
    QString lastKey_;
    SearchParams lastFilters_;
};
