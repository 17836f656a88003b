#include "blocs/auth/auth_bloc.h"

#include <QJsonObject>

#include "blocs/auth/auth_texts.h"
#include "datamodel/json_read.h"
#include "repository/api_client.h"

using namespace Qt::StringLiterals;

QString AuthState::kindName() const {
    static const char* const names[] = {"AuthInitial",         "AuthLoading",          "AuthAuthenticated",
                                        "AuthUnauthenticated", "AuthFailure",          "AuthSignUp",
                                        "AuthTenant",          "AuthForgetCredentials"};
    static_assert(std::size(names) == std::variant_size_v<Value>);
    return QString::fromLatin1(names[value_.index()]);
}

namespace {

// What a sign-up or tenant reply says.
struct Refusal {
    bool success = false;
    QString message;
    int personCode = 0;
};

// Reads {"success", "message", "personCode"}: a malformed reply throws.
Refusal readReply(const ApiResponse& reply, bool withPersonCode) {
    Refusal result;
    kjson::parseObject(reply.body, [&](const JsonValue& object) {
        result.success = kjson::requiredBool(object, "success");
        if (result.success && withPersonCode) result.personCode = kjson::requiredInt(object, "personCode");
        if (!result.success) result.message = kjson::requiredText(object, "message");
    });
    return result;
}

QJsonObject signUpBody(const SignUpRequested& event) {
    return QJsonObject{{u"firstName"_s, event.firstName},     {u"lastName"_s, event.lastName},
                       {u"phoneNumber"_s, event.phoneNumber}, {u"sexuality"_s, event.sexuality},
                       {u"username"_s, event.username},       {u"password"_s, event.password}};
}

QJsonObject tenantBody(const TenantRequested& event) {
    return QJsonObject{{u"representatorCode"_s, event.representatorCode},
                       {u"representorIsOwner"_s, event.representorIsOwner},
                       {u"title"_s, event.title},
                       {u"name"_s, event.name},
                       {u"phoneNumber"_s, event.phoneNumber},
                       {u"personType"_s, event.personType},
                       {u"sexuality"_s, event.sexuality}};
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
                      .personType = event.personType ? PersonType::legal : PersonType::real};
}

// Signing out does not wait for the stores; a failed removal has no one to tell.
QCoro::Task<> deleteTokenQuietly(AuthRepository& repository) {
    try {
        co_await repository.deleteToken();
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
    publish(AuthLoading{});
    std::optional<UserData> user;
    bool signedOut = false;
    bool failed = false;
    try {
        if (!co_await authRepository_.hasAccessToken()) {
            signedOut = true;
        } else {
            user = co_await authRepository_.profileStorage().getProfile();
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
    deleteTokenQuietly(authRepository_);
    publish(AuthUnauthenticated{});
    co_return;
}

QCoro::Task<> AuthBloc::_onSignUpRequested(SignUpRequested event) {
    publish(AuthLoading{});
    const QJsonObject body = signUpBody(event);
    std::optional<Refusal> reply;
    QString failure;
    try {
        const ApiResponse response =
            co_await ApiClient::client().post(u"/api/auth/signup"_s, QJsonValue(body));
        // Another 2xx is no answer to read; the form must not keep waiting.
        if (response.statusCode != 200)
            failure = QString::fromUtf16(AuthTexts::connectionError);
        else
            reply = readReply(response, true);
    } catch (...) {
        failure = describeFailure(std::current_exception());
    }
    if (!reply) {
        publish(AuthSignUp{.message = failure, .messageType = MessageType::error});
    } else if (reply->success) {
        publish(AuthTenant{.message = QString::fromUtf16(AuthTexts::signUpSuccess),
                           .messageType = MessageType::success,
                           .personCode = reply->personCode,
                           .firstName = event.firstName,
                           .lastName = event.lastName,
                           .phoneNumber = event.phoneNumber,
                           .sexuality = event.sexuality,
                           .representorIsOwner = false,
                           .personType = PersonType::legal});
    } else {
        publish(AuthSignUp{.message = reply->message, .messageType = MessageType::error});
    }
}

QCoro::Task<> AuthBloc::_onTenantRequested(TenantRequested event) {
    publish(AuthLoading{});
    const QJsonObject body = tenantBody(event);
    std::optional<Refusal> reply;
    QString failure;
    try {
        const ApiResponse response =
            co_await ApiClient::client().post(u"/api/auth/tenant"_s, QJsonValue(body));
        if (response.statusCode != 200)
            failure = QString::fromUtf16(AuthTexts::connectionError);
        else
            reply = readReply(response, false);
    } catch (...) {
        failure = describeFailure(std::current_exception());
    }
    if (!reply) {
        publish(tenantAgain(event, failure));
    } else if (reply->success) {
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
                       .personType = event.personType});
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
