#include "datamodel/user_data.h"

#include "datamodel/json_read.h"

UserData UserData::fromJson(const QJsonObject& json) {
    UserData user;
    user.userID = json_read::requiredInt(json, u"userID");
    if (json_read::isPresent(json, u"fullName"))
        user.fullName = json_read::textOrEmpty(json, u"fullName");
    else
        user.fullName = json_read::textOrEmpty(json, u"name");
    user.email = json_read::textOrEmpty(json, u"email");
    user.avatarUrl = json_read::optionalText(json, u"avatarUrl");
    user.usersSex = json_read::optionalBool(json, u"usersSex");
    user.position = json_read::textOrEmpty(json, u"position");
    return user;
}

QJsonObject UserData::toJson() const {
    QJsonObject json;
    json.insert(u"userID", userID);
    json.insert(u"fullName", fullName);
    json.insert(u"email", email);
    json.insert(u"avatarUrl", avatarUrl ? QJsonValue(*avatarUrl) : QJsonValue());
    json.insert(u"usersSex", usersSex ? QJsonValue(*usersSex) : QJsonValue());
    json.insert(u"position", position);
    return json;
}
