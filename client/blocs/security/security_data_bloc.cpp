#include "blocs/security/security_data_bloc.h"

SecurityDataBloc::SecurityDataBloc(AuthRepository& repository)
    : Bloc<SecurityDataState>(SecurityDataState{}), repository_(repository) {
    on<ChangePasswordRequested>(
        [this](ChangePasswordRequested e) { return _onChangePasswordRequested(std::move(e)); });
}

QCoro::Task<> SecurityDataBloc::_onChangePasswordRequested(ChangePasswordRequested event) {
    const int attempt = state().attempt + 1;
    publish(SecurityDataState{.isSaving = true, .changed = false, .message = {}, .attempt = attempt});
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
    if (reply && reply->success) {
        publish(SecurityDataState{.isSaving = false, .changed = true, .message = {}, .attempt = attempt});
        co_return;
    }
    publish(SecurityDataState{.isSaving = false,
                              .changed = false,
                              .message = reply ? reply->message : failure,
                              .messageType = MessageType::error,
                              .attempt = attempt});
}
