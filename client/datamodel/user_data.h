#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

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
    // integer, or a field has the wrong type. Older stored profiles carry
    // `name` instead of `fullName`.
    static UserData fromJson(const QJsonObject& json);
    QJsonObject toJson() const;

    friend bool operator==(const UserData&, const UserData&) = default;
};
