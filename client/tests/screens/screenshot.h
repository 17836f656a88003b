#pragma once

#include <QString>

class QWidget;

// The folder end-to-end tests leave pictures in (KEZ_SCREENSHOT_DIR); empty
// when none are wanted.
QString screenshotFolder();

// Saves the widget's picture as `name` in that folder, when pictures are wanted.
void saveScreenshot(QWidget* widget, const QString& name);
