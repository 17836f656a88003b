#include "test_environment.h"

#include <QCoreApplication>
#include <QSettings>

TestEnvironment::TestEnvironment() {
    QCoreApplication::setOrganizationName(QStringLiteral("KEZ"));
    QCoreApplication::setApplicationName(QStringLiteral("kez_acc"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir_.path());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.path());
}

QString TestEnvironment::preferencesFile() const {
    return QSettings().fileName();
}
