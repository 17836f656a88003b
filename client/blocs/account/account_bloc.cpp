/*
 * Drives the account form's state through one handler per event type, each registered in the
 * constructor; handlers publish new copies of the state rather than changing it. Level and parent
 * changes only rewrite the held account. Insert, update and refresh publish a loading state, await
 * the API, then publish either a success message followed by the resulting account, or an error.
 * Inserts and updates go through saves_, and each refresh takes a number so that only the newest
 * reply reaches the form.
 */
#include "blocs/account/account_bloc.h"

#include "blocs/account/account_texts.h"

using namespace Qt::StringLiterals;

namespace {
// Built mutable so getAccount can run on it, then shared as const so that no later state can
// change it.
std::shared_ptr<const AccountingCode> freshAccount() {
    auto account = std::make_shared<AccountingCode>();
    account->getAccount();
    return account;
}
}  // namespace

AccountBloc::AccountBloc(std::shared_ptr<AccountApi> api)
    : Bloc(AccountingCodeState{}), api_(std::move(api)) {
    on<ParentAccountChanged>([this](ParentAccountChanged e) { return _onParentChanged(std::move(e)); });
    on<AccountTypeChanged>([this](AccountTypeChanged e) { return _onTypeChanged(e); });
    on<NewAccount>([this](NewAccount e) { return _onNew(e); });
    on<InsertAccount>([this](InsertAccount e) { return saves_.run([this, e] { return _onInsert(e); }); });
    on<UpdateAccount>([this](UpdateAccount e) { return saves_.run([this, e] { return _onUpdate(e); }); });
    on<RefreshAccount>([this](RefreshAccount e) { return _onRefresh(e); });
}

// A handler error reported by the base class ends in the same failure state as a refused call.
void AccountBloc::onHandlerError(const QString& description) {
    publishFailure(description);
}

void AccountBloc::publishLoading() {
    publish(state().copyWith({.isLoading = true, .message = u""_s}));
}

void AccountBloc::publishFailure(const QString& message) {
    // mustSetData false leaves the inputs holding what the user typed; only the message and the
    // loading flag change.
    publish(state().copyWith(
        {.isLoading = false, .mustSetData = false, .messageType = MessageType::error, .message = message}));
}

// Used for the empty form and after a successful insert: mustSetData makes the form clear its
// inputs and switch to insert mode.
void AccountBloc::publishFresh() {
    publish(state().copyWith({.isLoading = false,
                              .mustSetData = true,
                              .data = freshAccount(),
                              .showState = FormShowState::insert,
                              .message = u""_s}));
}

QCoro::Task<> AccountBloc::_onParentChanged(ParentAccountChanged event) {
    // With no account held yet there is nothing to rewrite, so the event is dropped.
    if (!state().data) co_return;
    // The picked parent is copied into a new object; a null parent is passed on as null.
    auto parent = event.parent ? std::make_shared<AccountingCode>(*event.parent) : nullptr;
    publish(state().copyWith({.isLoading = false,
                              .mustSetData = false,
                              .data = std::make_shared<const AccountingCode>(
                                  state().data->copyWith(std::nullopt, std::move(parent))),
                              .message = u""_s,
                              .eventType = AccountingCodeEventSource::parentChanged}));
}

QCoro::Task<> AccountBloc::_onTypeChanged(AccountTypeChanged event) {
    if (!state().data) co_return;
    publish(state().copyWith(
        {.isLoading = false,
         .mustSetData = false,
         .data = std::make_shared<const AccountingCode>(state().data->copyWith(event.accountTypeCode)),
         .message = u""_s,
         .eventType = AccountingCodeEventSource::typeChanged}));
}

QCoro::Task<> AccountBloc::_onNew(NewAccount) {
    publishLoading();
    publishFresh();
    co_return;
}

QCoro::Task<> AccountBloc::_onInsert(InsertAccount event) {
    publishLoading();
    try {
        const auto reply = co_await api_->insert(event.record);
        if (!reply.succeded) {
            publishFailure(reply.message);
            co_return;
        }
        // Two publishes: the first carries the success message that the form shows, and the
        // second, with an empty message, resets the form to a fresh insert.
        publish(state().copyWith({.isLoading = false,
                                  .mustSetData = false,
                                  .messageType = MessageType::success,
                                  .message = QString::fromUtf16(AccountTexts::inserted)}));
        publishFresh();
    } catch (...) {
        publishFailure(describeFailure(std::current_exception()));
    }
}

QCoro::Task<> AccountBloc::_onUpdate(UpdateAccount event) {
    publishLoading();
    try {
        const auto reply = co_await api_->update(event.record);
        if (!reply.succeded) {
            publishFailure(reply.message);
            co_return;
        }
        // The stored account must come back before the success is told, so
        // the user sees one outcome.
        if (!reply.obj) {
            publishFailure(QString::fromUtf16(AccountTexts::updateWithoutAccount));
            co_return;
        }
        publish(state().copyWith({.isLoading = false,
                                  .mustSetData = false,
                                  .messageType = MessageType::success,
                                  .message = QString::fromUtf16(AccountTexts::updated)}));
        publish(state().copyWith({.isLoading = false,
                                  .mustSetData = true,
                                  .data = reply.obj,
                                  .showState = FormShowState::update,
                                  .message = u""_s}));
    } catch (...) {
        publishFailure(describeFailure(std::current_exception()));
    }
}

QCoro::Task<> AccountBloc::_onRefresh(RefreshAccount event) {
    // Example: picks 1 and 2 both await; reply 1 arrives when refreshes_ is already 2, so it is
    // dropped, and only reply 2 fills the form.
    const quint64 mine = ++refreshes_;
    publishLoading();
    try {
        const auto reply = co_await api_->refresh(event.accountID, event.tenantID);
        if (mine != refreshes_) co_return;  // a later pick is on its way: its reply is shown
        // A reply with no account, as for id 0, gives the empty insert form.
        if (!reply.obj) {
            publishFresh();
            co_return;
        }
        publish(state().copyWith({.isLoading = false,
                                  .mustSetData = true,
                                  .data = reply.obj,
                                  .showState = FormShowState::update,
                                  .message = u""_s}));
    } catch (...) {
        // The failure of a refresh that a later one replaced is not shown either.
        if (mine == refreshes_) publishFailure(describeFailure(std::current_exception()));
    }
}
