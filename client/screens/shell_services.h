#pragma once

#include <QString>
#include <functional>
#include <memory>

class AuthBloc;
class SecurityDataBloc;
class SessionCubit;

// What a signed-in screen and its main layout are handed by the route
// table: the app-wide state holders they talk to, and the two navigation
// steps the layout takes.
struct ShellServices {
    std::shared_ptr<AuthBloc> authBloc;
    std::shared_ptr<SessionCubit> session;
    std::shared_ptr<SecurityDataBloc> securityData;
    // Puts the named route in place of the top one.
    std::function<void(const QString& route)> replaceRoute;
    // The name of the top route.
    std::function<QString()> currentRoute;
};
