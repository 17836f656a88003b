#include "app_routes.h"

#include "accounting_app.h"

QHash<QString, RouteBuilder> appRoutes(AccountingApp& app) {
    (void)app;
    QHash<QString, RouteBuilder> routes;
    // Each screen adds its row here as it is built.
    return routes;
}

void registerAppBlocs(AccountingApp& app) {
    (void)app;
    // Each app-wide state holder adds its row here as it is built.
}
