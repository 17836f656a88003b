#pragma once

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>

#include "services/secure_store.h"

// What the login screen pre-fills: the remembered user name and password.
struct StoredLogin {
    std::optional<QString> username;
    std::optional<QString> password;
};

// The tokens and the remembered login. Secrets go to the secure store only;
// the user name and the two remember flags go to the preferences.
class LoginStorageService {
public:
    // Bound to the process-wide secure store.
    LoginStorageService();
    explicit LoginStorageService(std::shared_ptr<SecureStore> store);

    QCoro::Task<> saveToken(QString accessToken, QString refreshToken);
    QCoro::Task<std::optional<QString>> getAccessToken();
    QCoro::Task<std::optional<QString>> getRefreshToken();
    QCoro::Task<> deleteToken();
    // Removes the tokens only; the remembered user name and password stay.
    QCoro::Task<> clearAll();

    void saveUsername(const QString& userName);
    QCoro::Task<> savePassword(QString password, bool remember);
    QCoro::Task<StoredLogin> loadLogin();
    // The remembered password, or none when it is absent or cannot be read.
    QCoro::Task<std::optional<QString>> safeRead();

    static inline const QString accessTokenKey = QStringLiteral("access_token");
    static inline const QString refreshTokenKey = QStringLiteral("refresh_token");
    static inline const QString passwordKey = QStringLiteral("secured_password");
    static inline const QString usernameKey = QStringLiteral("saved_username");
    static inline const QString rememberUsernameKey = QStringLiteral("remember_username");
    static inline const QString rememberPasswordKey = QStringLiteral("remember_password");

private:
    std::shared_ptr<SecureStore> store_;
};
