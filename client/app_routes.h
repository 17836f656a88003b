#pragma once

#include <QHash>
#include <QString>
#include <functional>
#include <memory>

#include "app_navigator.h"
#include "blocs/account/account_form.h"
#include "blocs/accounting_voucher/accounting_voucher_form.h"
#include "blocs/book_closing/book_year_end_panel.h"
#include "blocs/brows_accounts/brows_accounts_screen.h"
#include "blocs/material_or_service/material_or_service_form.h"
#include "datamodel/month_report.h"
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

// What the goods and services forms are handed: the app-wide material
// holder and toolbar search, and a search holder per picker.
MaterialOrServiceForm::Services materialFormServices(AccountingApp& app);
// What the voucher form is handed: the app-wide voucher holder, its own
// search holders and the session.
AccountingVoucherFormScreen::Services accountingVoucherFormServices(AccountingApp& app);
// What the account browse screen is handed: its app-wide holder, the
// session and the account tree dialog.
BrowsAccountsScreen::Services browsAccountsServices(AccountingApp& app);

// Opens the ledger card of params.accountID (or params.groupCode) over the
// screen on show.
void openLedgerCard(AccountingApp& app, const MonthReportParams& params, const QString& title);
// Opens the voucher of a ledger card line on the voucher screen.
void openVoucherOfLine(AccountingApp& app, const LedgerLine& line);
// The audit trail of a voucher, on its own screen.
void openVoucherHistory(AccountingApp& app, int voucherID, qint64 voucherNumber);
// Opens a voucher on the voucher screen, on the page of its lines that
// holds line `lineNumber`; back (pop) returns to the screen before.
void openVoucher(AccountingApp& app, int voucherID, int fiscalYearID, int lineNumber = 1);
// What the fiscal year form's year-end part is handed: its app-wide holder,
// the session's permissions, and the next book chosen after a closing with
// its opening voucher on show.
BookYearEndPanel::Services yearEndServices(AccountingApp& app);

// Registers the app-wide state holders, each made on its first lookup.
void registerAppBlocs(AccountingApp& app);
