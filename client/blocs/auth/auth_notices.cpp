#include "blocs/auth/auth_notices.h"

#include <QPointer>

#include "blocs/auth/auth_bloc.h"
#include "components/widgets/app_snack.h"

namespace {

bool sameFormAgain(const AuthState& previous, const AuthState& next) {
    return (previous.is<AuthFailure>() && next.is<AuthFailure>()) ||
           (previous.is<AuthSignUp>() && next.is<AuthSignUp>()) ||
           (previous.is<AuthTenant>() && next.is<AuthTenant>());
}

void notify(QWidget* host, const AuthState& state) {
    QString message;
    MessageType type = MessageType::success;
    NoticeStay stay = NoticeStay::forAWhile;
    if (const auto* failure = state.as<AuthFailure>()) {
        // Why the sign-in failed stays until the user acts on it.
        message = failure->message;
        type = MessageType::error;
        stay = NoticeStay::untilUserActs;
    } else if (const auto* tenant = state.as<AuthTenant>()) {
        message = tenant->message;
        type = tenant->messageType.value_or(MessageType::success);
    } else if (const auto* signUp = state.as<AuthSignUp>()) {
        message = signUp->message;
        type = signUp->messageType.value_or(MessageType::success);
    } else if (const auto* signedOut = state.as<AuthUnauthenticated>()) {
        message = signedOut->message;
        type = signedOut->messageType.value_or(MessageType::success);
    } else {
        return;
    }
    if (message.trimmed().isEmpty() && !state.is<AuthFailure>()) return;
    AppSnack::showMessage(host, message, type, stay);
}

}  // namespace

void showAuthNotices(const std::shared_ptr<AuthBloc>& authBloc, QWidget* host) {
    authBloc->subscribe(
        host, BlocView<AuthState>{
                  .redrawWhen = {},
                  .redraw = {},
                  .notifyWhen = [](const AuthState& previous,
                                   const AuthState& next) { return !sameFormAgain(previous, next); },
                  .notify = [host](const AuthState& state) { notify(host, state); },
              });
}
