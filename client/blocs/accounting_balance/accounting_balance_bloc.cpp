/*
 * Loads and saves one book's balance sheet rows through AccountReviewRepository. Both handlers
 * take a number from the shared request_ counter before they publish loading. When the reply comes
 * back, it is dropped if any later load or save has started since. An empty layout is refused with
 * a notice and sends no request, and it does not touch the counter or the loading flag.
 */
#include "blocs/accounting_balance/accounting_balance_bloc.h"

#include "blocs/accounting_balance/accounting_balance_texts.h"
#include "repository/account_review_repository.h"

AccountingBalanceBloc::AccountingBalanceBloc(std::shared_ptr<AccountReviewRepository> repository)
    : Bloc<AccountingBalanceState>(AccountingBalanceState{}), repository_(std::move(repository)) {
    on<LoadAccountingBalance>(
        [this](LoadAccountingBalance event) { return _onLoadAccountingBalance(std::move(event)); });
    on<SaveAccountingBalance>(
        [this](SaveAccountingBalance event) { return _onSaveAccountingBalance(std::move(event)); });
}

QCoro::Task<> AccountingBalanceBloc::_onLoadAccountingBalance(LoadAccountingBalance event) {
    const quint64 request = ++request_;
    // Marks loading and clears the last failure; the rows already held stay in the state until the
    // reply.
    publish(state().copyWith(true, {.failure = QString()}));
    AccountReviewRepository::BalanceLoad load;
    QString failure;
    try {
        load = co_await repository_->loadBalance(event.id);
    } catch (...) {
        // The failure text is kept instead of published at once, so a superseded request reports
        // nothing.
        failure = QString::fromUtf16(AccountingBalanceTexts::failedPrefix) +
                  describeFailure(std::current_exception());
    }
    if (request != request_) co_return;  // a newer request is under way
    if (!failure.isEmpty()) {
        publish(state().copyWith(false, {.failure = failure}));
        co_return;
    }
    publish(state().copyWith(
        false, {.balanceData = load.rows, .layout = std::pair{load.firstColumn, load.secondColumn}}));
}

QCoro::Task<> AccountingBalanceBloc::_onSaveAccountingBalance(SaveAccountingBalance event) {
    AccountingBalancePayload payload{event.firstColumn, event.secondColumn};
    if (payload.isEmpty()) {
        // Passes the current loading flag on, so refusing an empty save during a load neither ends
        // nor starts the loading indicator.
        publish(state().copyWith(state().isLoading,
                                 {.notice = QString::fromUtf16(AccountingBalanceTexts::nothingToSave)}));
        co_return;
    }
    // Numbered only after the empty check, so a refused save does not supersede a load in flight.
    const quint64 request = ++request_;
    publish(state().copyWith(true, {.failure = QString()}));
    BalanceRows rows;
    QString failure;
    try {
        rows = co_await repository_->saveBalance(std::move(payload));
    } catch (...) {
        failure = QString::fromUtf16(AccountingBalanceTexts::failedPrefix) +
                  describeFailure(std::current_exception());
    }
    if (request != request_) co_return;
    if (!failure.isEmpty()) {
        publish(state().copyWith(false, {.failure = failure}));
        co_return;
    }
    // A save's reply replaces only the rows; the layout is left as it was.
    publish(state().copyWith(false, {.balanceData = rows}));
}
