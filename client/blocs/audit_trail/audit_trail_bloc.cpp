/*
 * Loads the audit trail from the repository page by page. Each open bumps trail_, and every
 * handler remembers the value it started with. An answer whose value no longer matches is dropped,
 * so a page of a replaced trail never lands in the new one. An open resets the cursor and page
 * size and replaces the records. A page more appends records, merges the account names and moves
 * the cursor on.
 */
#include "blocs/audit_trail/audit_trail_bloc.h"

#include "blocs/audit_trail/audit_trail_texts.h"
#include "repository/audit_trail_repository.h"

namespace {

QString failureText(const std::exception_ptr& failure) {
    return QString::fromUtf16(AuditTrailTexts::failedPrefix) + describeFailure(failure);
}

}  // namespace

AuditTrailBloc::AuditTrailBloc(std::shared_ptr<AuditTrailRepository> repository)
    : Bloc<AuditTrailState>(AuditTrailState{}), repository_(std::move(repository)) {
    on<OpenAuditTrail>([this](OpenAuditTrail event) { return _onOpen(std::move(event)); });
    on<LoadMoreAuditTrail>([this](LoadMoreAuditTrail event) { return _onMore(event); });
}

QCoro::Task<> AuditTrailBloc::_onOpen(OpenAuditTrail event) {
    // Opening starts a new trail, which every handler still awaiting an older one will notice.
    const quint64 trail = ++trail_;
    AuditTrailParams first = std::move(event.params);
    first.cursor.reset();
    first.pageSize = pageSize;
    auto params = std::make_shared<const AuditTrailParams>(first);
    // The fresh state drops the previous records, failure and cursor at once.
    publish(AuditTrailState{.isLoading = true, .params = params, .title = event.title});
    AuditTrailPage page;
    QString failure;
    try {
        page = co_await repository_->page(*params);
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    // An answer for a trail that was replaced while awaiting is discarded.
    if (trail != trail_) co_return;
    AuditTrailState next = state();
    next.isLoading = false;
    // On failure the records stay empty, since the loading state was published without any.
    next.failure = failure;
    if (failure.isEmpty()) {
        next.records = page.records;
        next.accounts = page.accounts;
        next.nextCursor = page.nextCursor;
    }
    publish(next);
}

QCoro::Task<> AuditTrailBloc::_onMore(LoadMoreAuditTrail) {
    // Returns early while any load is running, before any trail is open, or when no cursor
    // remains, so repeated scroll signals ask for at most one page at a time.
    if (state().isLoadingMore || state().isLoading || !state().params || !state().nextCursor) co_return;
    // Loading more does not bump the trail, so only a new open can void this answer.
    const quint64 trail = trail_;
    AuditTrailParams params = *state().params;
    params.cursor = state().nextCursor;
    AuditTrailState loading = state();
    loading.isLoadingMore = true;
    loading.failure.clear();
    publish(loading);
    AuditTrailPage page;
    QString failure;
    try {
        page = co_await repository_->page(params);
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    if (trail != trail_) co_return;
    AuditTrailState next = state();
    next.isLoadingMore = false;
    next.failure = failure;
    // A failed page keeps the pages already shown and the old cursor, so reaching the end again
    // retries it.
    if (failure.isEmpty()) {
        next.records.append(page.records);
        // insert merges the page's account names into those known, with the new page's entry
        // winning on a shared id.
        next.accounts.insert(page.accounts);
        next.nextCursor = page.nextCursor;
    }
    publish(next);
}
