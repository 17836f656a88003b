#pragma once

#include <QWidget>
#include <functional>
#include <memory>

class AuthBloc;
class SessionCubit;

// The first screen: asks whether the stored sign-in holds, and for the whole
// run turns every sign-in into the dashboard and every sign-out into the
// login screen. It stays at the bottom of the navigation stack and is the
// one listener that shows the authentication messages.
class SplashPage : public QWidget {
    Q_OBJECT
public:
    // openOnTop opens a route above the splash page in place of whatever
    // stood there.
    SplashPage(std::shared_ptr<AuthBloc> authBloc, std::shared_ptr<SessionCubit> session,
               std::function<void(const QString& route)> openOnTop, QWidget* parent = nullptr);
};

// A full-window busy indicator.
QWidget* makeProgressIndicator(QWidget* parent = nullptr);
