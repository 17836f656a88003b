#include "repository/auth_messages.h"

void LoginRequest::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("username").value(username);
    out.key("password").value(password);
    out.endObject();
}

void RefreshRequest::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("refreshToken").value(refreshToken);
    out.endObject();
}

void LogoutRequest::writeJson(JsonWriter& out) const {
    out.beginObject();
    if (!refreshToken.isEmpty()) out.key("refreshToken").value(refreshToken);
    out.endObject();
}

void SignUpRequest::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("firstName").value(firstName);
    out.key("lastName").value(lastName);
    out.key("phoneNumber").value(phoneNumber);
    out.key("sexuality").value(sexuality);
    out.key("username").value(username);
    out.key("password").value(password);
    out.endObject();
}

void TenantRequest::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("representatorCode").value(representatorCode);
    out.key("representorIsOwner").value(representorIsOwner);
    out.key("title").value(title);
    out.key("name").value(name);
    out.key("phoneNumber").value(phoneNumber);
    out.key("personType").value(personType);
    out.key("sexuality").value(sexuality);
    if (!registrationToken.isEmpty()) out.key("registrationToken").value(registrationToken);
    out.endObject();
}

void ChangePasswordRequest::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("userName").value(userName);
    out.key("password").value(password);
    out.key("newPassword").value(newPassword);
    out.endObject();
}

TokenPair TokenPair::read(const JsonValue& json) {
    return TokenPair{.accessToken = kjson::requiredText(json, "accessToken"),
                     .refreshToken = kjson::requiredText(json, "refreshToken")};
}

LoginReply LoginReply::read(const JsonValue& json) {
    LoginReply reply;
    reply.success = kjson::requiredBool(json, "success");
    reply.message = kjson::requiredText(json, "message");
    if (reply.success) reply.tokens = TokenPair::read(json);
    return reply;
}

AuthReply AuthReply::read(const JsonValue& json) {
    AuthReply reply;
    reply.success = kjson::requiredBool(json, "success");
    if (!reply.success) reply.message = kjson::requiredText(json, "message");
    return reply;
}

AuthReply AuthReply::readSignUp(const JsonValue& json) {
    AuthReply reply = read(json);
    if (reply.success) {
        reply.personCode = kjson::requiredInt(json, "personCode");
        reply.registrationToken = kjson::textOr(json, "registrationToken");
    }
    return reply;
}
