#pragma once

#include <QCoroTask>
#include <optional>

#include "datamodel/user_data.h"

// The signed-in user's profile, kept in the preferences between runs.
class UserProfileStorageService {
public:
    QCoro::Task<> saveProfile(UserData userData);
    // None when nothing is stored; throws when the stored text is damaged.
    QCoro::Task<std::optional<UserData>> getProfile();
    QCoro::Task<> clear();

    static inline const QString profileKey = QStringLiteral("user_profile_json");
};
