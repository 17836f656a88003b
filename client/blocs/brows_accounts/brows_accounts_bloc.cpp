/*
 * Runs the two loads of the account browse lists against the repository: a master load and a
 * detail load for one master row. Each handler bumps its own request counter, publishes a loading
 * state, awaits the repository and then publishes either the rows or a failure text. If a newer
 * request of the same kind has started meanwhile, the handler publishes nothing. After the await
 * each handler re-reads state(), so whatever the other handler published in the meantime is kept.
 */
#include "blocs/brows_accounts/brows_accounts_bloc.h"

#include "blocs/brows_accounts/brows_accounts_texts.h"
#include "repository/account_review_repository.h"

BrowsAccountsBloc::BrowsAccountsBloc(std::shared_ptr<AccountReviewRepository> repository)
    : Bloc<BrowsAccountsState>(BrowsAccountsState{}), repository_(std::move(repository)) {
    on<BrowsStarted>([this](BrowsStarted event) { return _onBrowsStarted(std::move(event)); });
    on<BrowsMasterCodeRequested>(
        [this](BrowsMasterCodeRequested event) { return _onBrowsMasterCodeRequested(std::move(event)); });
}

QCoro::Task<> BrowsAccountsBloc::_onBrowsStarted(BrowsStarted event) {
    // The number of this request; a later BrowsStarted raises masterRequest_ past it.
    const quint64 request = ++masterRequest_;
    // Held behind a shared pointer because the state stores these filters as masterParams and
    // compares them by identity.
    auto params = std::make_shared<const AccountBrowsPayloadParams>(event.params);
    // Sets isLoading and clears the last failure; the old rows stay until the reply comes.
    publish(state().copyWith(true, {.masterFailure = QString()}));
    AccountBrowsRows rows;
    QString failure;
    try {
        rows = co_await repository_->brows(*params);
    } catch (...) {
        failure =
            QString::fromUtf16(BrowsAccountsTexts::failedPrefix) + describeFailure(std::current_exception());
    }
    if (request != masterRequest_) co_return;  // a newer master request is under way
    if (!failure.isEmpty()) {
        publish(state().copyWith(false, {.masterFailure = failure}));
        co_return;
    }
    // masterParams is set only on success, so detail requests go on using the filters of the list
    // actually on show.
    publish(state().copyWith(false, {.masterRows = rows, .masterParams = params}));
}

QCoro::Task<> BrowsAccountsBloc::_onBrowsMasterCodeRequested(BrowsMasterCodeRequested event) {
    const quint64 request = ++slaveRequest_;
    // Passes isLoading through unchanged, because a master load may be running at the same time.
    publish(state().copyWith(state().isLoading, {.isLoadingSlave = true, .slaveFailure = QString()}));
    AccountBrowsRows rows;
    QString failure;
    try {
        rows = co_await repository_->brows(event.params);
    } catch (...) {
        failure =
            QString::fromUtf16(BrowsAccountsTexts::failedPrefix) + describeFailure(std::current_exception());
    }
    // A reply to an older detail request, for a row no longer chosen, is dropped.
    if (request != slaveRequest_) co_return;
    if (!failure.isEmpty()) {
        publish(state().copyWith(state().isLoading, {.isLoadingSlave = false, .slaveFailure = failure}));
        co_return;
    }
    publish(state().copyWith(state().isLoading, {.slaveRows = rows, .isLoadingSlave = false}));
}
