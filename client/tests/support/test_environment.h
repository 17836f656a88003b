#pragma once

#include <QString>
#include <QTemporaryDir>

// Points the preferences (QSettings() of the application) at a fresh folder
// for the lifetime of the object.
class TestEnvironment {
public:
    TestEnvironment();

    // The file QSettings() writes to.
    QString preferencesFile() const;

private:
    QTemporaryDir dir_;
};
