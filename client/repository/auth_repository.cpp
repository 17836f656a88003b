#include "repository/auth_repository.h"

#include <QJsonObject>

#include "datamodel/json_read.h"
#include "repository/api_client.h"

using namespace Qt::StringLiterals;

namespace {

// The reply of "/api/auth/login": both tokens are required on success only.
struct LoginReply {
    bool success = false;
    QString message;
    QString accessToken;
    QString refreshToken;

    static LoginReply read(const JsonValue& json) {
        LoginReply reply;
        reply.success = kjson::requiredBool(json, "success");
        reply.message = kjson::requiredText(json, "message");
        if (reply.success) {
            reply.accessToken = kjson::requiredText(json, "accessToken");
            reply.refreshToken = kjson::requiredText(json, "refreshToken");
        }
        return reply;
    }
};

}  // namespace

AuthRepository::AuthRepository(std::unique_ptr<LoginStorageService> loginStorage,
                               std::unique_ptr<UserProfileStorageService> profileStorage)
    : loginStorage_(std::move(loginStorage)), profileStorage_(std::move(profileStorage)) {}

QCoro::Task<UserLogin> AuthRepository::logIn(QString username, QString password) {
    QJsonObject credentials;
    credentials.insert(u"username"_s, username);
    credentials.insert(u"password"_s, password);
    const ApiResponse reply = co_await ApiClient::client().post(u"/api/auth/login"_s, credentials);
    if (reply.statusCode != 200)
        co_return UserLogin{.user = std::nullopt, .success = false, .message = u"خطای ارتباط"_s};

    const LoginReply login = kjson::decodeText<LoginReply>(reply.body);
    if (!login.success) co_return UserLogin{.user = std::nullopt, .success = false, .message = login.message};

    co_await loginStorage_->saveToken(login.accessToken, login.refreshToken);
    UserData user = co_await fetchProfileFromApi();
    co_return UserLogin{.user = std::move(user), .success = true, .message = QString()};
}

QCoro::Task<UserData> AuthRepository::fetchProfileFromApi() {
    const ApiResponse reply = co_await ApiClient::client().get(u"/api/auth/me"_s);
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
