#include "services/user_profile_storage_service.h"

#include <QSettings>

QCoro::Task<> UserProfileStorageService::saveProfile(UserData userData) {
    QSettings().setValue(profileKey, QString::fromUtf8(userData.toJsonText()));
    co_return;
}

QCoro::Task<std::optional<UserData>> UserProfileStorageService::getProfile() {
    const QVariant stored = QSettings().value(profileKey);
    if (!stored.isValid()) co_return std::nullopt;
    co_return UserData::fromJsonText(stored.toString().toUtf8());
}

QCoro::Task<> UserProfileStorageService::clear() {
    QSettings().remove(profileKey);
    co_return;
}
