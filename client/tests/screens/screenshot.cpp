/*
 * Saves widget pictures into the folder named by KEZ_SCREENSHOT_DIR, and does nothing when that
 * variable is unset or empty.
 */
#include "screenshot.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>

QString screenshotFolder() {
    return qEnvironmentVariable("KEZ_SCREENSHOT_DIR");
}

void saveScreenshot(QWidget* widget, const QString& name) {
    const QString folder = screenshotFolder();
    if (folder.isEmpty()) return;
    // mkpath also creates any missing parent folders.
    QDir().mkpath(folder);
    widget->grab().save(QDir(folder).filePath(name));
}
