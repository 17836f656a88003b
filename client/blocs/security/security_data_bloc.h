#pragma once

#include <QString>

#include "blocs/base_state.h"
#include "blocs/bloc.h"
#include "repository/auth_repository.h"

// The password change of the security-data dialog.
struct ChangePasswordRequested {
    QString userName;
    QString password;
    QString newPassword;
};

// Read the user's own latest sign-ins and password changes.
struct LoadOwnEvents {};

struct SecurityDataState {
    bool isSaving = false;
    // The password was changed: the user signs in again.
    bool changed = false;
    QString message;
    MessageType messageType = MessageType::info;
    // Counts the attempts, so that the same refusal twice is told twice.
    int attempt = 0;
    // The user's own events, newest first, and why they could not be read.
    bool eventsLoading = false;
    QList<std::shared_ptr<UserEvent>> events;
    QString eventsFailure;
    friend bool operator==(const SecurityDataState&, const SecurityDataState&) = default;
};

class SecurityDataBloc : public Bloc<SecurityDataState> {
public:
    // The repository must outlive the holder.
    explicit SecurityDataBloc(AuthRepository& repository);

private:
    QCoro::Task<> _onChangePasswordRequested(ChangePasswordRequested event);
    QCoro::Task<> _onLoadOwnEvents(LoadOwnEvents event);

    AuthRepository& repository_;
};
