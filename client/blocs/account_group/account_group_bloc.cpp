/*
 * Turns account group form events into published form states. Each handler marks loading first,
 * awaits the repository where it needs to, then publishes the group to show, its mode and a
 * message, or a failure text. Inserts and updates run through saves_. Refreshes are numbered by
 * refreshes_ so only the newest reply is shown. A kind change only rebuilds the group already on
 * show. A successful insert or update publishes twice: first the message, then an empty message
 * with the inputs set.
 */
#include "blocs/account_group/account_group_bloc.h"

#include "blocs/account_group/account_group_texts.h"

using namespace Qt::StringLiterals;

// Maps a kind to its parent kind: 11, 12, 13, 15, 16 and 17 give 1; 21 and 22 give 2; 31 and 32
// give 3. Any other value, such as 14 or 0, gives 0, and the form then checks no parent button.
int parentEntityType(int entityType) {
    switch (entityType) {
        case 11:
        case 12:
        case 13:
        case 15:
        case 16:
        case 17:
            return 1;
        case 21:
        case 22:
            return 2;
        case 31:
        case 32:
            return 3;
        default:
            return 0;
    }
}

AccountGroupBloc::AccountGroupBloc(std::shared_ptr<AccountGroupRepository> repository)
    : repository_(std::move(repository)) {
    // Each event type has its own handler; only the insert and update handlers are wrapped in
    // saves_.run, the others run directly.
    on<NewAccountGroup>([this](NewAccountGroup e) { return _onNew(e); });
    on<InsertAccountGroup>(
        [this](InsertAccountGroup e) { return saves_.run([this, e] { return _onInsert(e); }); });
    on<UpdateAccountGroup>(
        [this](UpdateAccountGroup e) { return saves_.run([this, e] { return _onUpdate(e); }); });
    on<DeleteAccountGroup>([this](DeleteAccountGroup e) { return _onDelete(e); });
    on<RefreshAccountGroup>([this](RefreshAccountGroup e) { return _onRefresh(e); });
    on<AccountGroupTypeChanged>([this](AccountGroupTypeChanged e) { return _onTypeChanged(e); });
}

void AccountGroupBloc::publishLoading() {
    publish(state().copyWith({.isLoading = true, .mustSetData = false, .message = u""_s}));
}

// Ends loading with an error message; mustSetData false keeps the user's inputs so they can be
// corrected and sent again.
void AccountGroupBloc::publishFailure(const QString& message) {
    publish(state().copyWith(
        {.isLoading = false, .mustSetData = false, .messageType = MessageType::error, .message = message}));
}

void AccountGroupBloc::publishShown(std::shared_ptr<const AccountingCodeGroup> group) {
    // A null group becomes an empty one in insert mode, so a refresh or delete that returns
    // nothing leaves the form ready for a new group; a returned group opens in update mode.
    const bool none = !group;
    if (none) group = std::make_shared<const AccountingCodeGroup>();
    publish(state().copyWith({.isLoading = false,
                              .mustSetData = true,
                              .data = std::move(group),
                              .showState = none ? FormShowState::insert : FormShowState::update,
                              .message = u""_s}));
}

QCoro::Task<> AccountGroupBloc::_onNew(NewAccountGroup) {
    publishLoading();
    // The fresh group is built here with no await, so the loading state published just before is
    // replaced at once.
    publish(state().copyWith({.isLoading = false,
                              .mustSetData = true,
                              .data = std::make_shared<const AccountingCodeGroup>(),
                              .showState = FormShowState::insert}));
    co_return;
}

QCoro::Task<> AccountGroupBloc::_onInsert(InsertAccountGroup event) {
    publishLoading();
    try {
        const auto reply = co_await repository_->insert(event.record);
        if (!reply.succeded) {
            publishFailure(reply.message);
            co_return;
        }
        // The first publish carries the success message and the saved group from the reply; the
        // form's notify hands that group back when it was opened from another form.
        publish(state().copyWith({.isLoading = false,
                                  .data = reply.obj,
                                  .messageType = MessageType::success,
                                  .message = QString::fromUtf16(AccountGroupTexts::inserted)}));
        // The second publish clears the message, so the snack is not raised again, and sets the
        // inputs to an empty group in insert mode for the next entry.
        publish(state().copyWith({.isLoading = false,
                                  .mustSetData = true,
                                  .data = std::make_shared<const AccountingCodeGroup>(),
                                  .showState = FormShowState::insert,
                                  .message = u""_s}));
    } catch (...) {
        // Any exception thrown while awaiting the repository ends as an error message built by
        // describeFailure.
        publishFailure(describeFailure(std::current_exception()));
    }
}

QCoro::Task<> AccountGroupBloc::_onUpdate(UpdateAccountGroup event) {
    publishLoading();
    try {
        const auto reply = co_await repository_->update(event.record);
        if (!reply.succeded) {
            publishFailure(reply.message);
            co_return;
        }
        // The message goes first; the next publish loads the reply's group into the inputs in
        // update mode with the message cleared.
        publish(state().copyWith({.isLoading = false,
                                  .messageType = MessageType::success,
                                  .message = QString::fromUtf16(AccountGroupTexts::updated)}));
        publish(state().copyWith({.isLoading = false,
                                  .mustSetData = true,
                                  .data = reply.obj,
                                  .showState = FormShowState::update,
                                  .message = u""_s}));
    } catch (...) {
        publishFailure(describeFailure(std::current_exception()));
    }
}

QCoro::Task<> AccountGroupBloc::_onDelete(DeleteAccountGroup event) {
    publishLoading();
    try {
        // The reply's group, or null when it holds none, decides through publishShown what the
        // form shows next.
        const auto reply = co_await repository_->deleteGroup(event.code, event.tenantID);
        publishShown(reply.obj);
    } catch (...) {
        publishFailure(describeFailure(std::current_exception()));
    }
}

QCoro::Task<> AccountGroupBloc::_onRefresh(RefreshAccountGroup event) {
    // Numbered before loading is published: with refreshes 1 and 2 in flight, reply 1 arriving
    // after refreshes_ has become 2 is dropped.
    const quint64 mine = ++refreshes_;
    publishLoading();
    try {
        const auto reply = co_await repository_->refresh(event.code, event.tenantID);
        if (mine != refreshes_) co_return;  // a later pick is on its way: its reply is shown
        publishShown(reply.obj);
    } catch (...) {
        // A failure of a superseded refresh is dropped as well, so it cannot cover the newer
        // result.
        if (mine == refreshes_) publishFailure(describeFailure(std::current_exception()));
    }
}

QCoro::Task<> AccountGroupBloc::_onTypeChanged(AccountGroupTypeChanged event) {
    // An event with neither part, or no group on show, changes nothing and publishes nothing, not
    // even loading.
    if (!event.parent && !event.child) co_return;
    if (!state().data) co_return;
    publishLoading();
    int type = state().data->entityType;
    // A child kind wins. A parent alone picks its first kind: 1 gives 11, 2 gives 21, 3 gives 31.
    // Any other parent keeps the current type.
    if (event.child) {
        type = *event.child;
    } else if (event.parent == 1) {
        type = 11;
    } else if (event.parent == 2) {
        type = 21;
    } else if (event.parent == 3) {
        type = 31;
    }
    // mustSetData false keeps the typed name and description, while the new data pointer still
    // makes the form redraw its kind choice.
    publish(
        state().copyWith({.isLoading = false,
                          .mustSetData = false,
                          .data = std::make_shared<const AccountingCodeGroup>(state().data->copyWith(type)),
                          .message = u""_s}));
}
