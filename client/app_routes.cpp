#include "app_routes.h"

#include "accounting_app.h"
#include "auth_guard.h"
#include "blocs/auth/auth_bloc.h"
#include "blocs/auth/login_screen.h"
#include "blocs/session/session_cubit.h"
#include "screens/dashboard_screen.h"
#include "splash_page.h"

using namespace Qt::StringLiterals;

QHash<QString, RouteBuilder> appRoutes(AccountingApp& app) {
    (void)app;
    QHash<QString, RouteBuilder> routes;
    // Each screen adds its row here as it is built.
    routes.insert(u"splash page"_s, [] { return new SplashPage; });
    routes.insert(u"login page"_s, [] { return new LoginScreen; });
    routes.insert(u"dashboar"_s, [] {
        return new AuthGuard([] { return new DashboardScreen; }, [] { return new LoginScreen; });
    });
    return routes;
}

void registerAppBlocs(AccountingApp& app) {
    // Each app-wide state holder adds its row here as it is built.
    app.registerLazy<AuthBloc>(
        [](AccountingApp& root) { return std::make_shared<AuthBloc>(root.authRepository()); });
    app.registerLazy<SessionCubit>([](AccountingApp&) { return std::make_shared<SessionCubit>(); });
}
