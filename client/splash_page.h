#pragma once

#include <QWidget>

// The first screen: asks whether the stored sign-in holds, and for the whole
// run turns every sign-in into the dashboard and every sign-out into the
// login screen. It stays at the bottom of the navigation stack.
class SplashPage : public QWidget {
    Q_OBJECT
public:
    explicit SplashPage(QWidget* parent = nullptr);
};

// A full-window busy indicator.
QWidget* makeProgressIndicator(QWidget* parent = nullptr);
