/*
 * Runs two repository calls for the security-data dialog. Each handler first publishes a busy copy
 * of the current state, then awaits the repository and turns any thrown exception into text with
 * describeFailure. It then publishes a result built on the state as it stands after the await, so
 * fields the other handler changed in the meantime are kept.
 */
#include "blocs/security/security_data_bloc.h"

SecurityDataBloc::SecurityDataBloc(AuthRepository& repository)
    : Bloc<SecurityDataState>(SecurityDataState{}), repository_(repository) {
    on<ChangePasswordRequested>(
        [this](ChangePasswordRequested e) { return _onChangePasswordRequested(std::move(e)); });
    on<LoadOwnEvents>([this](LoadOwnEvents e) { return _onLoadOwnEvents(e); });
}

QCoro::Task<> SecurityDataBloc::_onChangePasswordRequested(ChangePasswordRequested event) {
    // Raised from the last state's count: after two earlier attempts this one is 3, so two equal
    // refusals in a row still give states that differ.
    const int attempt = state().attempt + 1;
    SecurityDataState saving = state();
    saving.isSaving = true;
    saving.changed = false;
    saving.message.clear();
    saving.messageType = MessageType::info;
    saving.attempt = attempt;
    publish(saving);
    // Built outside the co_await: GCC 12 miscompiles brace lists inside it.
    ChangePasswordRequest request{
        .userName = event.userName, .password = event.password, .newPassword = event.newPassword};
    std::optional<AuthReply> reply;
    QString failure;
    try {
        reply = co_await repository_.changePassword(std::move(request));
    } catch (...) {
        failure = describeFailure(std::current_exception());
    }
    SecurityDataState next = state();
    next.isSaving = false;
    next.changed = reply && reply->success;
    if (!next.changed) {
        // A reply that says no gives its own message. No reply means the call threw, and the
        // exception's description is shown instead.
        next.message = reply ? reply->message : failure;
        next.messageType = MessageType::error;
    }
    publish(next);
}

QCoro::Task<> SecurityDataBloc::_onLoadOwnEvents(LoadOwnEvents) {
    SecurityDataState loading = state();
    loading.eventsLoading = true;
    loading.eventsFailure.clear();
    publish(loading);
    QList<std::shared_ptr<UserEvent>> events;
    QString failure;
    try {
        events = co_await repository_.ownEvents();
    } catch (...) {
        failure = describeFailure(std::current_exception());
    }
    SecurityDataState next = state();
    next.eventsLoading = false;
    next.eventsFailure = failure;
    // On failure the earlier list stays, shown next to the reason.
    if (failure.isEmpty()) next.events = events;
    publish(next);
}
