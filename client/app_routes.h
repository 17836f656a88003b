#pragma once

#include <QHash>
#include <QString>

#include "app_navigator.h"

class AccountingApp;

// The named screens of the client.
QHash<QString, RouteBuilder> appRoutes(AccountingApp& app);

// Registers the app-wide state holders, each made on its first lookup.
void registerAppBlocs(AccountingApp& app);
