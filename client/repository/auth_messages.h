#pragma once

#include <QString>

#include "datamodel/json_read.h"
#include "datamodel/json_write.h"

// The bodies the authentication endpoints take and the replies they give,
// written and read with the records' own helpers so that keys keep their
// order and a malformed reply fails like a malformed record.

struct LoginRequest {
    QString username;
    QString password;
    void writeJson(JsonWriter& out) const;
};

struct RefreshRequest {
    QString refreshToken;
    void writeJson(JsonWriter& out) const;
};

struct LogoutRequest {
    QString refreshToken;
    void writeJson(JsonWriter& out) const;
};

struct SignUpRequest {
    QString firstName;
    QString lastName;
    QString phoneNumber;
    bool sexuality = false;  // true: male
    QString username;
    QString password;
    void writeJson(JsonWriter& out) const;
};

struct TenantRequest {
    int representatorCode = 0;
    bool representorIsOwner = false;
    QString title;
    QString name;
    QString phoneNumber;
    bool personType = false;  // true: legal person
    bool sexuality = false;   // true: male
    // Proves that this sign-up made the representative; empty: left out.
    QString registrationToken;
    void writeJson(JsonWriter& out) const;
};

struct ChangePasswordRequest {
    QString userName;
    QString password;
    QString newPassword;
    void writeJson(JsonWriter& out) const;
};

// {"accessToken", "refreshToken"}: both strings, as the login and the
// renewal reply carry them.
struct TokenPair {
    QString accessToken;
    QString refreshToken;
    static TokenPair read(const JsonValue& json);
};

// {"success", "message", ...} of the login reply: `message` is required
// even on success, both tokens on success only.
struct LoginReply {
    bool success = false;
    QString message;
    TokenPair tokens;
    static LoginReply read(const JsonValue& json);
};

// {"success", "message", ...} of sign-up, tenant and password change: the
// message is required on a refusal only.
struct AuthReply {
    bool success = false;
    QString message;
    int personCode = 0;         // sign-up only
    QString registrationToken;  // sign-up only; absent from older servers
    static AuthReply read(const JsonValue& json);
    static AuthReply readSignUp(const JsonValue& json);
};
