#include "blocs/auth/auth_bloc.h"

#include "blocs/auth/auth_texts.h"

using namespace Qt::StringLiterals;

QString AuthState::kindName() const {
    static const char* const names[] = {"AuthInitial",         "AuthLoading",          "AuthAuthenticated",
                                        "AuthUnauthenticated", "AuthFailure",          "AuthSignUp",
                                        "AuthTenant",          "AuthForgetCredentials"};
    static_assert(std::size(names) == std::variant_size_v<Value>);
    return QString::fromLatin1(names[value_.index()]);
}

namespace {

SignUpRequest signUpRequest(const SignUpRequested& event) {
    return SignUpRequest{.firstName = event.firstName,
                         .lastName = event.lastName,
                         .phoneNumber = event.phoneNumber,
                         .sexuality = event.sexuality,
                         .username = event.username,
                         .password = event.password};
}

TenantRequest tenantRequest(const TenantRequested& event, const QString& registrationToken) {
    return TenantRequest{.representatorCode = event.representatorCode,
                         .representorIsOwner = event.representorIsOwner,
                         .title = event.title,
                         .name = event.name,
                         .phoneNumber = event.phoneNumber,
                         .personType = event.personType,
                         .sexuality = event.sexuality,
                         .registrationToken = registrationToken};
}

AuthTenant tenantAgain(const TenantRequested& event, QString message) {
    return AuthTenant{.message = std::move(message),
                      .messageType = MessageType::error,
                      .personCode = event.representatorCode,
                      .firstName = event.representatorFirstName,
                      .lastName = event.representatorLastName,
                      .phoneNumber = event.representatorPhoneNumber,
                      .sexuality = event.representatorSexuality,
                      .representorIsOwner = event.representorIsOwner,
                      .personType = event.personType ? PersonType::legal : PersonType::real,
                      .entered = TenantEntry{.title = event.title,
                                             .name = event.name,
                                             .phoneNumber = event.phoneNumber,
                                             .sexuality = event.sexuality}};
}

// Nobody waits for these; a failure has no one to tell.
QCoro::Task<> deleteTokenQuietly(AuthRepository& repository) {
    try {
        co_await repository.deleteToken();
    } catch (...) {
    }
}

QCoro::Task<> logOutQuietly(AuthRepository& repository) {
    try {
        co_await repository.logOut();
    } catch (...) {
    }
}

QCoro::Task<> rememberQuietly(AuthRepository& repository, QString userName, QString password, bool remember) {
    try {
        co_await repository.rememberLogin(userName, password, remember);
    } catch (...) {
    }
}

}  // namespace

AuthBloc::AuthBloc(AuthRepository& authRepository)
    : Bloc<AuthState>(AuthInitial{}), authRepository_(authRepository) {
    on<AppStarted>([this](AppStarted e) { return _onAppStarted(e); });
    on<LoginRequested>([this](LoginRequested e) { return _onLoginRequested(std::move(e)); });
    on<LogoutRequested>([this](LogoutRequested e) { return _onLogoutRequested(e); });
    on<SignUpRequested>([this](SignUpRequested e) { return _onSignUpRequested(std::move(e)); });
    on<TenantRequested>([this](TenantRequested e) { return _onTenantRequested(std::move(e)); });
    on<OpenTenantMode>([this](OpenTenantMode e) { return _onOpenTenantMode(std::move(e)); });
    on<OpenSignUpMode>([this](OpenSignUpMode e) { return _onOpenSignUpMode(e); });
    on<OpenForgetCredentialsMode>(
        [this](OpenForgetCredentialsMode e) { return _onOpenForgetCredentialsMode(e); });
}

QCoro::Task<> AuthBloc::_onAppStarted(AppStarted) {
    registrationToken_.clear();
    publish(AuthLoading{});
    std::optional<UserData> user;
    bool signedOut = false;
    bool failed = false;
    try {
        if (!co_await authRepository_.hasAccessToken()) {
            signedOut = true;
        } else {
            user = co_await authRepository_.storedProfile();
            if (!user) user = co_await authRepository_.fetchProfileFromApi();
        }
    } catch (...) {
        failed = true;
    }
    if (failed) {
        co_await deleteTokenQuietly(authRepository_);
        signedOut = true;
    }
    if (signedOut) {
        publish(AuthUnauthenticated{});
    } else {
        publish(AuthAuthenticated{.userData = *user, .message = {}});
    }
}

QCoro::Task<> AuthBloc::_onLoginRequested(LoginRequested event) {
    publish(AuthLoading{});
    std::optional<UserLogin> login;
    std::exception_ptr failure;
    try {
        login = co_await authRepository_.logIn(event.username, event.password);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        publish(AuthFailure{.message = describeFailure(failure), .messageType = {}});
    } else if (login->success && login->user) {
        publish(AuthAuthenticated{.userData = *login->user, .message = {}});
    } else {
        publish(AuthFailure{.message = login->message, .messageType = {}});
    }
}

QCoro::Task<> AuthBloc::_onLogoutRequested(LogoutRequested) {
    registrationToken_.clear();
    logOutQuietly(authRepository_);
    publish(AuthUnauthenticated{});
    co_return;
}

QCoro::Task<> AuthBloc::_onSignUpRequested(SignUpRequested event) {
    publish(AuthLoading{});
    std::optional<AuthReply> reply;
    QString failure;
    try {
        reply = co_await authRepository_.signUp(signUpRequest(event));
    } catch (...) {
        failure = describeFailure(std::current_exception());
    }
    if (!reply) {
        publish(AuthSignUp{.message = failure, .messageType = MessageType::error});
    } else if (reply->success) {
        registrationToken_ = reply->registrationToken;
        publish(AuthTenant{.message = QString::fromUtf16(AuthTexts::signUpSuccess),
                           .messageType = MessageType::success,
                           .personCode = reply->personCode,
                           .firstName = event.firstName,
                           .lastName = event.lastName,
                           .phoneNumber = event.phoneNumber,
                           .sexuality = event.sexuality,
                           .representorIsOwner = false,
                           .personType = PersonType::legal,
                           .entered = std::nullopt});
    } else {
        publish(AuthSignUp{.message = reply->message, .messageType = MessageType::error});
    }
}

QCoro::Task<> AuthBloc::_onTenantRequested(TenantRequested event) {
    publish(AuthLoading{});
    std::optional<AuthReply> reply;
    QString failure;
    try {
        reply = co_await authRepository_.registerTenant(tenantRequest(event, registrationToken_));
    } catch (...) {
        failure = describeFailure(std::current_exception());
    }
    if (!reply) {
        publish(tenantAgain(event, failure));
    } else if (reply->success) {
        registrationToken_.clear();
        publish(AuthUnauthenticated{.message = QString::fromUtf16(AuthTexts::tenantSuccess),
                                    .messageType = MessageType::success});
    } else {
        publish(tenantAgain(event, reply->message));
    }
}

QCoro::Task<> AuthBloc::_onOpenTenantMode(OpenTenantMode event) {
    publish(AuthLoading{});
    publish(AuthTenant{.message = {},
                       .messageType = {},
                       .personCode = event.personCode,
                       .firstName = event.firstName,
                       .lastName = event.lastName,
                       .phoneNumber = event.phoneNumber,
                       .sexuality = event.sexuality,
                       .representorIsOwner = event.representorIsOwner,
                       .personType = event.personType,
                       .entered = std::nullopt});
    co_return;
}

QCoro::Task<> AuthBloc::_onOpenSignUpMode(OpenSignUpMode) {
    publish(AuthLoading{});
    publish(AuthSignUp{});
    co_return;
}

QCoro::Task<> AuthBloc::_onOpenForgetCredentialsMode(OpenForgetCredentialsMode) {
    publish(AuthLoading{});
    publish(AuthForgetCredentials{});
    co_return;
}

QCoro::Task<StoredLogin> AuthBloc::loadSavedLogin() {
    return authRepository_.loadLogin();
}

void AuthBloc::rememberLogin(const QString& userName, const QString& password, bool rememberPassword) {
    rememberQuietly(authRepository_, userName, password, rememberPassword);
}
