#include "datamodel/user_data.h"

#include "datamodel/json_write.h"

UserData UserData::read(const JsonValue& json) {
    UserData user;
    user.userID = kjson::requiredInt(json, "userID");
    user.fullName = kjson::isAbsentOrNull(json, "fullName") ? kjson::textOr(json, "name")
                                                            : kjson::requiredText(json, "fullName");
    user.email = kjson::textOr(json, "email");
    user.avatarUrl = kjson::optionalText(json, "avatarUrl");
    user.usersSex = kjson::optionalBool(json, "usersSex");
    user.position = kjson::textOr(json, "position");
    return user;
}

UserData UserData::fromJsonText(QByteArrayView text) {
    return kjson::decodeText<UserData>(text);
}

UserData UserData::fromJson(const QJsonObject& json) {
    return kjson::decodeObject<UserData>(json);
}

void UserData::writeJson(JsonWriter& writer) const {
    writer.beginObject();
    writer.key("userID").value(userID);
    writer.key("fullName").value(fullName);
    writer.key("email").value(email);
    writer.key("avatarUrl").value(avatarUrl);
    writer.key("usersSex").value(usersSex);
    writer.key("position").value(position);
    writer.endObject();
}

QByteArray UserData::toJsonText() const {
    JsonWriter writer;
    writeJson(writer);
    return writer.take();
}
