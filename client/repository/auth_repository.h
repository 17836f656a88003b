#pragma once

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>

#include "datamodel/audit_trail.h"
#include "datamodel/user_data.h"
#include "repository/auth_messages.h"
#include "services/login_storage_service.h"
#include "services/user_profile_storage_service.h"

class ApiClient;

// The outcome of a sign-in.
struct UserLogin {
    std::optional<UserData> user;
    bool success = false;
    QString message;
};

// The authentication endpoints, one typed call each, and the local stores
// of tokens, profile and remembered login.
class AuthRepository {
public:
    AuthRepository(std::shared_ptr<ApiClient> api, std::unique_ptr<LoginStorageService> loginStorage,
                   std::unique_ptr<UserProfileStorageService> profileStorage);

    // POST "/api/auth/login", then the profile; stores tokens and profile.
    QCoro::Task<UserLogin> logIn(QString username, QString password);
    // GET "/api/auth/me"; stores the profile.
    QCoro::Task<UserData> fetchProfileFromApi();
    QCoro::Task<bool> hasAccessToken();
    // Removes both tokens and the stored profile; the remembered login stays.
    QCoro::Task<> deleteToken();
    QCoro::Task<std::optional<UserData>> storedProfile();

    // POST "/api/auth/signup". A status other than 200 or a malformed reply
    // throws; a refusal is a reply with `success` false.
    QCoro::Task<AuthReply> signUp(SignUpRequest request);
    // POST "/api/auth/tenant", the same way.
    QCoro::Task<AuthReply> registerTenant(TenantRequest request);
    // POST "/api/auth/changepass". Judged by the status code and the
    // envelope: a refusal throws with the server's message (status outside
    // 2xx) or is a reply with `success` false.
    QCoro::Task<AuthReply> changePassword(ChangePasswordRequest request);
    // GET "/api/auth/trail": the signed-in user's latest sign-ins, failed
    // sign-ins and password changes, newest first. Throws on a failure.
    QCoro::Task<QList<std::shared_ptr<UserEvent>>> ownEvents();
    // Ends the session: the stored tokens, profile and request scope go at
    // once; then POST "/api/auth/logout" with the tokens the session had,
    // best effort (failures ignored, short time-out).
    QCoro::Task<> logOut();

    // The remembered user name and password.
    QCoro::Task<StoredLogin> loadLogin();
    // Remembers the user name as typed, and the password when asked to.
    QCoro::Task<> rememberLogin(QString userName, QString password, bool rememberPassword);

    LoginStorageService& loginStorage() { return *loginStorage_; }
    UserProfileStorageService& profileStorage() { return *profileStorage_; }

    static constexpr std::chrono::milliseconds logoutTimeout{3000};

private:
    std::shared_ptr<ApiClient> api_;
    std::unique_ptr<LoginStorageService> loginStorage_;
    std::unique_ptr<UserProfileStorageService> profileStorage_;
};
