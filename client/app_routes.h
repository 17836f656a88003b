#pragma once

#include <QHash>
#include <QString>
#include <functional>
#include <memory>

#include "app_navigator.h"
#include "blocs/account/account_form.h"
#include "blocs/accounting_voucher/accounting_voucher_form.h"
#include "screens/shell_services.h"

class AccountingApp;
class AccountingCodeGroup;

// The named screens of the client. Each builder hands its screen the state
// holders and repositories it needs; no screen looks them up itself.
QHash<QString, RouteBuilder> appRoutes(AccountingApp& app);

// What a route missing from the table shows: its error text inside the main
// layout, so that the menu, the user menu and sign-out stay within reach.
UnknownRouteBuilder unknownRoute(AccountingApp& app);

// The holders and navigation steps a signed-in screen is handed.
ShellServices shellServices(AccountingApp& app);

// The account group form as another form opens it: a screen of its own with
// a holder of its own, which hands the saved group to `handBack` and closes.
QWidget* accountGroupFormForOtherForm(
    AccountingApp& app, std::function<void(std::shared_ptr<const AccountingCodeGroup>)> handBack);

// What the account form is handed: the app-wide account holder, a search
// holder per field, the group form and the account tree.
AccountFormScreen::Services accountFormServices(AccountingApp& app);

// What the voucher form is handed: the app-wide voucher holder, its own
// search holders and the session.
AccountingVoucherFormScreen::Services accountingVoucherFormServices(AccountingApp& app);

// Registers the app-wide state holders, each made on its first lookup.
void registerAppBlocs(AccountingApp& app);
