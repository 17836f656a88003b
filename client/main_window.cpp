#include "main_window.h"

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) { setLayoutDirection(Qt::RightToLeft); }

void prepareAndShowWindow(QWidget& window) {
    window.setWindowState(window.windowState() &
                          ~(Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized));
    window.setWindowTitle(MainWindow::applicationTitle);
    window.show();
    window.raise();
    window.activateWindow();
    window.setFocus(Qt::ActiveWindowFocusReason);
}
