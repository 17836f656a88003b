#pragma once

#include <QByteArrayView>
#include <QJsonObject>
#include <QString>
#include <optional>

#include "datamodel/json_read.h"

class JsonWriter;

// The signed-in user's profile, as "/api/auth/me" answers it and as it is kept
// between runs.
struct UserData {
    int userID = 0;
    QString fullName;
    QString email;
    std::optional<QString> avatarUrl;
    std::optional<bool> usersSex;
    QString position;

    // Throws JsonFormatError naming the key when userID is missing or not an
    // integer, or a field has the wrong type. Profiles kept by older runs carry
    // `name` instead of `fullName`.
    static UserData read(const JsonValue& json);
    static UserData fromJsonText(QByteArrayView text);
    static UserData fromJson(const QJsonObject& json);
    void writeJson(JsonWriter& writer) const;
    QByteArray toJsonText() const;

    friend bool operator==(const UserData&, const UserData&) = default;
};
