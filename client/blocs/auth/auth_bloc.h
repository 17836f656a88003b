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

    // Several login screens can be alive at once (the login route under
    // another, the fallbacks of the guard and of the layouts): the first one
    // to hear a state shows its message, so that each message shows once.
    bool claimMessage() {
        if (claimed_ == published_) return false;
        claimed_ = published_;
        return true;
    }

private:
    void publish(AuthState next) {
        ++published_;
        Bloc<AuthState>::publish(std::move(next));
    }

    QCoro::Task<> _onAppStarted(AppStarted event);
    QCoro::Task<> _onLoginRequested(LoginRequested event);
    QCoro::Task<> _onLogoutRequested(LogoutRequested event);
    QCoro::Task<> _onSignUpRequested(SignUpRequested event);
    QCoro::Task<> _onTenantRequested(TenantRequested event);
    QCoro::Task<> _onOpenTenantMode(OpenTenantMode event);
    QCoro::Task<> _onOpenSignUpMode(OpenSignUpMode event);
    QCoro::Task<> _onOpenForgetCredentialsMode(OpenForgetCredentialsMode event);

    AuthRepository& authRepository_;
    quint64 published_ = 0;
    quint64 claimed_ = 0;
};
