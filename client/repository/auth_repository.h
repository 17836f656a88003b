#pragma once

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>

#include "datamodel/user_data.h"
#include "services/login_storage_service.h"
#include "services/user_profile_storage_service.h"

// The outcome of a sign-in.
struct UserLogin {
    std::optional<UserData> user;
    bool success = false;
    QString message;
};

// Signs in against the server and keeps the tokens and the profile in the
// local stores.
class AuthRepository {
public:
    AuthRepository(std::unique_ptr<LoginStorageService> loginStorage,
                   std::unique_ptr<UserProfileStorageService> profileStorage);

    QCoro::Task<UserLogin> logIn(QString username, QString password);
    QCoro::Task<UserData> fetchProfileFromApi();
    QCoro::Task<bool> hasAccessToken();
    // Removes both tokens and the stored profile; the remembered login stays.
    QCoro::Task<> deleteToken();

    LoginStorageService& loginStorage() { return *loginStorage_; }
    UserProfileStorageService& profileStorage() { return *profileStorage_; }

private:
    std::unique_ptr<LoginStorageService> loginStorage_;
    std::unique_ptr<UserProfileStorageService> profileStorage_;
};
