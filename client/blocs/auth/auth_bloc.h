#pragma once

#include <memory>

#include "blocs/auth/auth_event.h"
#include "blocs/auth/auth_state.h"
#include "blocs/bloc.h"
#include "repository/auth_repository.h"

// Whether a user is signed in, and which of the login screen's forms shows.
class AuthBloc : public Bloc<AuthState> {
public:
    // The repository must outlive the holder.
    explicit AuthBloc(AuthRepository& authRepository);

    // The remembered login, for the sign-in boxes.
    QCoro::Task<StoredLogin> loadSavedLogin();
    // Remembers the user name as typed and the password when asked to; a
    // failure to remember does not stop the sign-in.
    void rememberLogin(const QString& userName, const QString& password, bool rememberPassword);

private:
    QCoro::Task<> _onAppStarted(AppStarted event);
    QCoro::Task<> _onLoginRequested(LoginRequested event);
    QCoro::Task<> _onLogoutRequested(LogoutRequested event);
    QCoro::Task<> _onSignUpRequested(SignUpRequested event);
    QCoro::Task<> _onTenantRequested(TenantRequested event);
    QCoro::Task<> _onOpenTenantMode(OpenTenantMode event);
    QCoro::Task<> _onOpenSignUpMode(OpenSignUpMode event);
    QCoro::Task<> _onOpenForgetCredentialsMode(OpenForgetCredentialsMode event);

    AuthRepository& authRepository_;
    // Handed out by the sign-up, spent by the tenant registration; kept in
    // memory only, between the two forms.
    QString registrationToken_;
};
