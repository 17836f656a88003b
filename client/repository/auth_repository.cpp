#include "repository/auth_repository.h"

#include "datamodel/mapable.h"
#include "repository/api_client.h"
#include "repository/repository_texts.h"

using namespace Qt::StringLiterals;

namespace {

// Sign-up and tenant answer 200 with their envelope; another 2xx carries
// nothing to read, and the form must not keep waiting for it.
void require200(const ApiResponse& response) {
    if (response.statusCode != 200)
        throw ApiFailure(ApiFailure::Kind::badResponse, QString::fromUtf16(RepositoryTexts::connectionError),
                         response);
}

}  // namespace

AuthRepository::AuthRepository(std::shared_ptr<ApiClient> api,
                               std::unique_ptr<LoginStorageService> loginStorage,
                               std::unique_ptr<UserProfileStorageService> profileStorage)
    : api_(std::move(api)),
      loginStorage_(std::move(loginStorage)),
      profileStorage_(std::move(profileStorage)) {}

QCoro::Task<UserLogin> AuthRepository::logIn(QString username, QString password) {
    const QByteArray body = jsonTextOf(LoginRequest{.username = username, .password = password});
    const ApiResponse reply = co_await api_->http().post(u"/api/auth/login"_s, body);
    if (reply.statusCode != 200)
        co_return UserLogin{.user = std::nullopt,
                            .success = false,
                            .message = QString::fromUtf16(RepositoryTexts::connectionError)};

    const LoginReply login = kjson::decodeText<LoginReply>(reply.body);
    if (!login.success) co_return UserLogin{.user = std::nullopt, .success = false, .message = login.message};

    co_await loginStorage_->saveToken(login.tokens.accessToken, login.tokens.refreshToken);
    UserData user = co_await fetchProfileFromApi();
    co_return UserLogin{.user = std::move(user), .success = true, .message = QString()};
}

QCoro::Task<UserData> AuthRepository::fetchProfileFromApi() {
    const ApiResponse reply = co_await api_->http().get(u"/api/auth/me"_s);
    if (reply.statusCode != 200) throw std::runtime_error("Failed to load profile");
    UserData user = UserData::fromJsonText(reply.body);
    co_await profileStorage_->saveProfile(user);
    co_return user;
}

QCoro::Task<bool> AuthRepository::hasAccessToken() {
    const std::optional<QString> token = co_await loginStorage_->getAccessToken();
    co_return token && !token->isEmpty();
}

QCoro::Task<> AuthRepository::deleteToken() {
    co_await loginStorage_->clearAll();
    co_await profileStorage_->clear();
}

QCoro::Task<std::optional<UserData>> AuthRepository::storedProfile() {
    co_return co_await profileStorage_->getProfile();
}

QCoro::Task<AuthReply> AuthRepository::signUp(SignUpRequest request) {
    const QByteArray body = jsonTextOf(request);
    const ApiResponse response = co_await api_->http().post(u"/api/auth/signup"_s, body);
    require200(response);
    std::optional<AuthReply> reply;
    kjson::parseObject(response.body, [&](const JsonValue& json) { reply = AuthReply::readSignUp(json); });
    co_return *reply;
}

QCoro::Task<AuthReply> AuthRepository::registerTenant(TenantRequest request) {
    const QByteArray body = jsonTextOf(request);
    const ApiResponse response = co_await api_->http().post(u"/api/auth/tenant"_s, body);
    require200(response);
    co_return kjson::decodeText<AuthReply>(response.body);
}

QCoro::Task<AuthReply> AuthRepository::changePassword(ChangePasswordRequest request) {
    const QByteArray body = jsonTextOf(request);
    // A status outside 2xx throws with the server's message. HTTP/2 has no
    // reason phrase, so only the code and the envelope count.
    const ApiResponse response = co_await api_->http().post(u"/api/auth/changepass"_s, body);
    require200(response);
    if (response.body.trimmed().isEmpty()) co_return AuthReply{.success = true};
    co_return kjson::decodeText<AuthReply>(response.body);
}

QCoro::Task<QList<std::shared_ptr<UserEvent>>> AuthRepository::ownEvents() {
    const ApiResponse response = co_await api_->http().get(u"/api/auth/trail"_s);
    require200(response);
    QList<std::shared_ptr<UserEvent>> events;
    kjson::parseObject(response.body, [&events](const JsonValue& reply) {
        if (!kjson::requiredBool(reply, "success"))
            throw JsonFormatError(u"success"_s, u"true is required"_s);
        events = kjson::listOrEmpty<UserEvent>(reply, "records");
    });
    co_return events;
}

QCoro::Task<> AuthRepository::logOut() {
    std::optional<QString> accessToken;
    std::optional<QString> refreshToken;
    try {
        accessToken = co_await loginStorage_->getAccessToken();
        refreshToken = co_await loginStorage_->getRefreshToken();
    } catch (...) {
        // Unreadable tokens cannot be ended on the server; they still go below.
    }
    // The stores are emptied before the server is asked, so that a sign-in
    // made while the request is on its way keeps its own new tokens.
    api_->setScope(std::nullopt, std::nullopt);
    co_await deleteToken();
    if (!accessToken || accessToken->isEmpty()) co_return;

    // The renewal client: a 401 here must not start a renewal.
    ApiRequest request = ApiRequest::post(
        u"/api/auth/logout"_s, jsonTextOf(LogoutRequest{.refreshToken = refreshToken.value_or(QString())}));
    request.headers.insert("Authorization", "Bearer " + accessToken->toUtf8());
    request.timeout = logoutTimeout;
    try {
        co_await api_->renewalHttp().send(std::move(request));
    } catch (...) {
        // Best effort: a server without the endpoint or out of reach lets the
        // session run out on its own.
    }
}

QCoro::Task<StoredLogin> AuthRepository::loadLogin() {
    co_return co_await loginStorage_->loadLogin();
}

QCoro::Task<> AuthRepository::rememberLogin(QString userName, QString password, bool rememberPassword) {
    loginStorage_->saveUsername(userName);
    co_await loginStorage_->savePassword(password, rememberPassword);
}
