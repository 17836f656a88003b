#include "services/login_storage_service.h"

#include <QSettings>

LoginStorageService::LoginStorageService() : store_(SecureStore::shared()) {}

LoginStorageService::LoginStorageService(std::shared_ptr<SecureStore> store) : store_(std::move(store)) {}

QCoro::Task<> LoginStorageService::saveToken(QString accessToken, QString refreshToken) {
    auto store = store_;
    co_await store->write(accessTokenKey, accessToken);
    co_await store->write(refreshTokenKey, refreshToken);
}

QCoro::Task<std::optional<QString>> LoginStorageService::getAccessToken() {
    auto store = store_;
    co_return co_await store->read(accessTokenKey);
}

QCoro::Task<std::optional<QString>> LoginStorageService::getRefreshToken() {
    auto store = store_;
    co_return co_await store->read(refreshTokenKey);
}

QCoro::Task<> LoginStorageService::deleteToken() {
    auto store = store_;
    co_await store->remove(accessTokenKey);
    co_await store->remove(refreshTokenKey);
}

QCoro::Task<> LoginStorageService::clearAll() {
    auto store = store_;
    co_await store->remove(accessTokenKey);
    co_await store->remove(refreshTokenKey);
}

void LoginStorageService::saveUsername(const QString& userName) {
    QSettings settings;
    settings.setValue(usernameKey, userName);
    settings.setValue(rememberUsernameKey, true);
}

QCoro::Task<> LoginStorageService::savePassword(QString password, bool remember) {
    auto store = store_;
    if (remember)
        co_await store->write(passwordKey, password);
    else
        co_await store->remove(passwordKey);
    QSettings().setValue(rememberPasswordKey, remember);
}

QCoro::Task<StoredLogin> LoginStorageService::loadLogin() {
    StoredLogin login;
    const QVariant name = QSettings().value(usernameKey);
    if (name.isValid()) login.username = name.toString();
    login.password = co_await safeRead();
    co_return login;
}

QCoro::Task<std::optional<QString>> LoginStorageService::safeRead() {
    auto store = store_;
    try {
        co_return co_await store->read(passwordKey);
    } catch (...) {
        // A damaged or foreign entry must not stop the login screen.
        co_return std::nullopt;
    }
}
