/*
 * Wires the app's screens together. appRoutes maps each route name to a builder that makes the
 * screen, most of them inside an AuthGuard whose signed-in content is a MainLayout. App-wide
 * holders come from app.get, while per-screen holders are made fresh. The open* helpers send an
 * event to an app-wide holder and then push a route, so the screen built for that route shows what
 * was asked for. registerAppBlocs declares the factories that get relies on, and unknownRoute puts
 * the error page inside the same guard and layout. Every lambda captures the app by reference, so
 * the app must outlive the navigator and every built screen.
 */
#include "app_routes.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>

#include "accounting_app.h"
#include "auth_guard.h"
#include "blocs/account/account_form.h"
#include "blocs/account_fiscal_year/account_fiscal_year_form.h"
#include "blocs/account_group/account_group_form.h"
#include "blocs/accounting_balance/accounting_balance_screen.h"
#include "blocs/accounting_voucher/accounting_voucher_bloc.h"
#include "blocs/accounting_voucher/accounting_voucher_form.h"
#include "blocs/accounting_voucher/paste_lines_bloc.h"
#include "blocs/accounting_voucher_report/accounting_voucher_report_form.h"
#include "blocs/audit_trail/audit_trail_screen.h"
#include "blocs/audit_trail/audit_trail_texts.h"
#include "blocs/auth/auth_bloc.h"
#include "blocs/auth/login_screen.h"
#include "blocs/brows_accounts/brows_accounts_screen.h"
#include "blocs/brows_accounts/brows_filter_panel.h"
#include "blocs/brows_accounts_tree/brows_accounts_tree_screen.h"
#include "blocs/dashboard/dashboard_bloc.h"
#include "blocs/invoice/invoice_bloc.h"
#include "blocs/material_or_service/material_or_service_form.h"
#include "blocs/month_reports/month_report_screens.h"
#include "blocs/security/security_data_bloc.h"
#include "blocs/session/session_cubit.h"
#include "components/search/kezsearch_modal.h"
#include "components/search/kezsearch_screen.h"
#include "reports/table_report_actions.h"
#include "reports/voucher_print_actions.h"
#include "screens/customers_screen.h"
#include "screens/dashboard_screen.h"
#include "screens/invoice_form_screen.h"
#include "screens/main_layout.h"
#include "screens/main_menu.h"
#include "splash_page.h"

using namespace Qt::StringLiterals;

// The shared pieces of the main layout. replaceRoute and currentRoute look the navigator up when
// called; before run they do nothing or give an empty name.
ShellServices shellServices(AccountingApp& app) {
    return ShellServices{
        .authBloc = app.get<AuthBloc>(),
        .session = app.get<SessionCubit>(),
        .securityData = app.get<SecurityDataBloc>(),
        .replaceRoute =
            [&app](const QString& route) {
                if (AppNavigator* navigator = app.navigator()) navigator->replace(route);
            },
        .currentRoute = [&app] { return app.navigator() ? app.navigator()->currentRoute() : QString(); },
    };
}

namespace {

// The screen of type S on top of the navigator, once `route` is pushed.
template <class S>
S* pushedScreen(AccountingApp& app, const QString& route) {
    // Pushes the route, then searches the pushed screen's children for the first S. Returns null
    // when there is no navigator or no S among the children, so callers must check.
    AppNavigator* navigator = app.navigator();
    if (!navigator) return nullptr;
    navigator->push(route);
    return navigator->currentScreen() ? navigator->currentScreen()->findChild<S*>() : nullptr;
}

DashboardView::Services dashboardServices(AccountingApp& app) {
    const auto session = app.get<SessionCubit>();
    // Read at each call, so the tenant is always the session's current one; gives 0 when no tenant
    // is chosen.
    const auto tenantID = [session] {
        const auto tenant = session->state().tenant();
        return tenant ? tenant->tenantID : 0;
    };
    return DashboardView::Services{
        .bloc = app.get<DashboardBloc>(),
        .session = session,
        .newSearchBloc = [&app] { return std::make_shared<KEZSearchBloc>(app.searchData()); },
        .openLedger =
            [&app, tenantID](int accountID, const QString& title) {
                MonthReportParams params;
                params.tenantID = tenantID();
                params.accountID = accountID;
                params.voucherType = {2, 3, 5, 7};
                params.voucherState = false;
                openLedgerCard(app, params, title);
            },
        .openTrialBalance =
            [&app](std::optional<QDateTime> from, std::optional<QDateTime> to) {
                // Each push builds a fresh screen, so the period is set and the load started only
                // after pushing.
                if (auto* screen = pushedScreen<TrialBalanceScreen>(app, u"trial_balance"_s)) {
                    screen->filterPanel()->setPeriod(from, to);
                    screen->load();
                }
            },
        .openProfitAndLoss =
            [&app] {
                if (auto* screen = pushedScreen<ProfitLossScreen>(app, u"profit_and_loss"_s)) {
                    screen->filterPanel()->setPeriod(std::nullopt, std::nullopt);
                    screen->load();
                }
            },
        .openUncertified =
            [&app] {
                auto* form = pushedScreen<AccountingVoucherFormScreen>(app, u"accounting_voucher"_s);
                if (!form || !form->voucherSearch()) return;
                // The search opens once the form is on show.
                QTimer::singleShot(0, form, [form] {
                    if (KEZSearchModal* modal = form->voucherSearch()->openModal())
                        modal->applyFilter(u"voucherState"_s, 0);
                });
            },
        .openVoucher = [&app](int voucherID, int fiscalYearID) { openVoucher(app, voucherID, fiscalYearID); },
        .today = {},
    };
}

}  // namespace

QHash<QString, RouteBuilder> appRoutes(AccountingApp& app) {
    QHash<QString, RouteBuilder> routes;
    // Each call makes a new login screen. The factory is passed as the last argument to each
    // AuthGuard and to each MainLayout.
    const auto loginScreen = [&app] { return new LoginScreen(app.get<AuthBloc>()); };
    // Each screen adds its row here as it is built.
    routes.insert(u"splash page"_s, [&app] {
        // The splash page leaves with replaceAboveBottom, so afterwards only the bottom page and
        // the chosen route remain.
        return new SplashPage(app.get<AuthBloc>(), app.get<SessionCubit>(), [&app](const QString& route) {
            if (AppNavigator* navigator = app.navigator()) navigator->replaceAboveBottom(route);
        });
    });
    routes.insert(u"login page"_s, loginScreen);
    // The key is spelled "dashboar". The sales invoice form replaces its page with this same key,
    // so the two must stay equal.
    routes.insert(u"dashboar"_s, [&app, loginScreen] {
        return new AuthGuard(
            app.get<AuthBloc>(),
            [&app, loginScreen] {
                return new DashboardScreen(shellServices(app), loginScreen, dashboardServices(app));
            },
            loginScreen);
    });
    // A bookkeeping form inside the main layout, behind the sign-in guard.
    const auto inLayout = [&app, loginScreen](const QString& title, std::function<QWidget*()> body) {
        return [&app, loginScreen, title, body] {
            return new AuthGuard(
                app.get<AuthBloc>(),
                [&app, loginScreen, title, body] {
                    return new MainLayout(shellServices(app), title, nullptr, body(), loginScreen);
                },
                loginScreen);
        };
    };
    // This form shares the app-wide AccountGroupBloc and KEZSearchBloc, unlike the form made by
    // accountGroupFormForOtherForm.
    routes.insert(u"accounting_code_group"_s, inLayout(AccountGroupFormScreen::titleText(), [&app] {
                      return new AccountGroupFormScreen(FormStartState::showFromMenue,
                                                        app.get<AccountGroupBloc>(), app.get<KEZSearchBloc>(),
                                                        app.get<SessionCubit>());
                  }));
    routes.insert(u"accounting_fiscal_year"_s, inLayout(AccountFiscalYearFormScreen::titleText(), [&app] {
                      return new AccountFiscalYearFormScreen(app.get<AccountFiscalYearBloc>(),
                                                             app.get<KEZSearchBloc>(),
                                                             app.get<SessionCubit>(), yearEndServices(app));
                  }));
    routes.insert(u"accounting_code"_s, inLayout(AccountFormScreen::titleText(), [&app] {
                      return new AccountFormScreen(accountFormServices(app));
                  }));
    routes.insert(u"material"_s, inLayout(MaterialFormScreen::titleText(), [&app] {
                      return new MaterialFormScreen(materialFormServices(app));
                  }));
    routes.insert(u"service"_s, inLayout(ServiceFormScreen::titleText(), [&app] {
                      return new ServiceFormScreen(materialFormServices(app));
                  }));
    // Each build makes a fresh InvoiceBloc, so no invoice state is shared between openings of the
    // form.
    routes.insert(u"sales_invoice"_s, [&app, loginScreen] {
        return new AuthGuard(
            app.get<AuthBloc>(),
            [&app, loginScreen] {
                // A stored invoice closes the form: back to the screen under
                // it, or to the dashboard when the menu opened it in place.
                auto* form = new InvoiceFormScreen(std::make_shared<InvoiceBloc>(app.invoiceRepository()),
                                                   [&app](bool) {
                                                       AppNavigator* navigator = app.navigator();
                                                       if (!navigator) return;
                                                       // With [splash page, dashboar, sales_invoice] the
                                                       // size is 3, so pop goes back. With [splash page,
                                                       // sales_invoice] the size is 2, and the page is
                                                       // replaced because popping would leave only the
                                                       // bottom page.
                                                       if (navigator->routeStack().size() > 2)
                                                           navigator->pop();
                                                       else
                                                           navigator->replace(u"dashboar"_s);
                                                   });
                return new MainLayout(shellServices(app), InvoiceFormScreen::titleText(),
                                      new QLabel(InvoiceFormScreen::titleElementText()), form, loginScreen);
            },
            loginScreen);
    });
    // Built without AuthGuard or MainLayout. The form it opens is pushed as a ready screen under
    // the name "customer form", which is not in the table.
    routes.insert(u"customers"_s, [&app] {
        return new CustomersScreen([&app](CustomerFormScreen* form) {
            AppNavigator* navigator = app.navigator();
            if (!navigator) return;
            navigator->pushScreen(u"customer form"_s, form);
            // Popped after the form's own close has run.
            QObject::connect(form, &CustomerFormScreen::finished, navigator, [navigator] {
                QTimer::singleShot(0, navigator, [navigator] { navigator->pop(); });
            });
        });
    });
    routes.insert(
        u"accounting_profit_and_loss"_s, inLayout(AccountingVoucherReportForm::titleText(), [&app] {
            return new AccountingVoucherReportForm(
                {.bloc = std::make_shared<AccountingVoucherReportBloc>(app.voucherReportRepository()),
                 .session = app.get<SessionCubit>()});
        }));
    routes.insert(u"trial_balance"_s, [&app, loginScreen] {
        return new AuthGuard(
            app.get<AuthBloc>(),
            [&app, loginScreen] {
                auto* screen = new TrialBalanceScreen(TrialBalanceScreen::Services{
                    .bloc = app.get<TrialBalanceBloc>(),
                    .session = app.get<SessionCubit>(),
                    .openLedger = [&app](const MonthReportParams& params,
                                         const QString& title) { openLedgerCard(app, params, title); },
                    .exportTable = tableExporter(),
                });
                auto* layout = new MainLayout(shellServices(app), TrialBalanceScreen::titleText(), nullptr,
                                              screen, loginScreen);
                // The screen's own actions go into the layout's title bar; the book, profit and
                // loss, browse and balance routes do the same.
                layout->addTitleActions(screen->titleActions());
                return layout;
            },
            loginScreen);
    });
    routes.insert(
        u"ledger_card"_s, inLayout(LedgerCardScreen::titleText(), [&app] {
            // Uses the app-wide LedgerCardBloc, the same holder that openLedgerCard sends its
            // event to before pushing this route.
            return new LedgerCardScreen(LedgerCardScreen::Services{
                .bloc = app.get<LedgerCardBloc>(),
                .session = app.get<SessionCubit>(),
                .newSearchBloc = [&app] { return std::make_shared<KEZSearchBloc>(app.searchData()); },
                .openVoucher = [&app](const LedgerLine& line) { openVoucherOfLine(app, line); },
                .exportTable = tableExporter(),
            });
        }));
    // Both book routes share one builder. book is copied into the closures, so each key builds its
    // own kind of book over the shared AccountBookBloc.
    for (const auto& [key, book] : {std::pair{u"journal_book"_s, AccountBook::journal},
                                    std::pair{u"general_ledger_book"_s, AccountBook::generalLedger}}) {
        routes.insert(key, [&app, loginScreen, book] {
            return new AuthGuard(
                app.get<AuthBloc>(),
                [&app, loginScreen, book] {
                    auto* screen = new AccountBooksScreen(AccountBooksScreen::Services{
                        .bloc = app.get<AccountBookBloc>(),
                        .session = app.get<SessionCubit>(),
                        .book = book,
                        .open = {},
                        .openFolder = {},
                    });
                    auto* layout = new MainLayout(shellServices(app), AccountBooksScreen::titleText(),
                                                  nullptr, screen, loginScreen);
                    layout->addTitleActions(screen->titleActions());
                    return layout;
                },
                loginScreen);
        });
    }
    routes.insert(u"profit_and_loss"_s, [&app, loginScreen] {
        return new AuthGuard(
            app.get<AuthBloc>(),
            [&app, loginScreen] {
                auto* screen = new ProfitLossScreen(ProfitLossScreen::Services{
                    .bloc = app.get<ProfitLossBloc>(),
                    .session = app.get<SessionCubit>(),
                    .exportTable = tableExporter(),
                });
                auto* layout = new MainLayout(shellServices(app), ProfitLossScreen::titleText(), nullptr,
                                              screen, loginScreen);
                layout->addTitleActions(screen->titleActions());
                return layout;
            },
            loginScreen);
    });
    routes.insert(u"accounting_voucher"_s, [&app, loginScreen] {
        return new AuthGuard(
            app.get<AuthBloc>(),
            [&app, loginScreen] {
                // Each build gets a fresh VoucherLinesBloc through accountingVoucherFormServices,
                // while the voucher holder itself is app-wide.
                auto* form = new AccountingVoucherFormScreen(accountingVoucherFormServices(app));
                attachVoucherReports(form, app.voucherReportRepository());
                QObject::connect(
                    form, &AccountingVoucherFormScreen::historyRequested, form,
                    [&app](int voucherID, qint64 number) { openVoucherHistory(app, voucherID, number); });
                // The settings callback holds the form through a QPointer; once the form is
                // destroyed, it returns a null widget and empty text.
                QPointer<AccountingVoucherFormScreen> settingsOf(form);
                return new MainLayout(shellServices(app), AccountingVoucherFormScreen::titleText(), nullptr,
                                      form, loginScreen, [settingsOf]() -> std::pair<QWidget*, QString> {
                                          if (!settingsOf) return {nullptr, QString()};
                                          return settingsOf->settingsContent();
                                      });
            },
            loginScreen);
    });
    // audit_trail opens the whole trail and voucher_history does not. Both use the app-wide
    // AuditTrailBloc, which openVoucherHistory fills before pushing voucher_history.
    for (const auto& [key, whole] :
         {std::pair{u"audit_trail"_s, true}, std::pair{u"voucher_history"_s, false}}) {
        routes.insert(
            key, inLayout(AuditTrailScreen::titleText(), [&app, whole] {
                return new AuditTrailScreen(AuditTrailScreen::Services{
                    .bloc = app.get<AuditTrailBloc>(),
                    .session = app.get<SessionCubit>(),
                    .openWholeTrail = whole,
                    .openVoucher = [&app](int voucherID,
                                          int fiscalYearID) { openVoucher(app, voucherID, fiscalYearID); },
                });
            }));
    }
    routes.insert(u"brows_accounts"_s, [&app, loginScreen] {
        return new AuthGuard(
            app.get<AuthBloc>(),
            [&app, loginScreen] {
                auto* screen = new BrowsAccountsScreen(browsAccountsServices(app));
                auto* layout = new MainLayout(shellServices(app), BrowsAccountsScreen::titleText(), nullptr,
                                              screen, loginScreen, &BrowsAccountsScreen::_createSettings);
                layout->addTitleActions(screen->titleActions());
                return layout;
            },
            loginScreen);
    });
    routes.insert(u"accounting_balance"_s, [&app, loginScreen] {
        return new AuthGuard(
            app.get<AuthBloc>(),
            [&app, loginScreen] {
                // The services are given by position: the bloc, the session, then a factory for
                // fresh search holders.
                auto* screen = new AccountingBalanceScreen(AccountingBalanceScreen::Services{
                    app.get<AccountingBalanceBloc>(), app.get<SessionCubit>(),
                    [&app] { return std::make_shared<KEZSearchBloc>(app.searchData()); }});
                auto* layout =
                    new MainLayout(shellServices(app), AccountingBalanceScreen::titleText(), nullptr, screen,
                                   loginScreen, &AccountingBalanceScreen::_createSettings);
                layout->addTitleActions(screen->titleActions());
                return layout;
            },
            loginScreen);
    });
    return routes;
}

void openLedgerCard(AccountingApp& app, const MonthReportParams& params, const QString& title) {
    // The card's holder is the app's: the screen the route builds shows the
    // card this asks for.
    app.get<LedgerCardBloc>()->add(OpenLedgerCard{params, title});
    // With no navigator the event still reaches the holder, but nothing is shown.
    if (AppNavigator* navigator = app.navigator()) navigator->push(u"ledger_card"_s);
}

void openVoucherHistory(AccountingApp& app, int voucherID, qint64 voucherNumber) {
    AuditTrailParams params;
    // The tenant is 0 when the session has none. The title is the voucher-number prefix followed
    // by the number.
    const auto tenant = app.get<SessionCubit>()->state().tenant();
    params.tenantID = tenant ? tenant->tenantID : 0;
    params.voucherID = voucherID;
    app.get<AuditTrailBloc>()->add(OpenAuditTrail{
        params, QString::fromUtf16(AuditTrailTexts::voucherNumberPrefix) + QString::number(voucherNumber)});
    if (AppNavigator* navigator = app.navigator()) navigator->push(u"voucher_history"_s);
}

void openVoucherOfLine(AccountingApp& app, const LedgerLine& line) {
    openVoucher(app, line.voucherID, line.fiscalYearID, line.lineNumber);
}

void openVoucher(AccountingApp& app, int voucherID, int fiscalYearID, int lineNumber) {
    AppNavigator* navigator = app.navigator();
    // Returns before any push, event or subscription when there is no navigator.
    if (!navigator) return;
    navigator->push(u"accounting_voucher"_s);
    constexpr int kLinesPage = 20;
    const RefreshAccountingVoucher refresh{
        .voucherID = voucherID,
        .pageNumber = lineNumber > 0 ? (lineNumber - 1) / kLinesPage + 1 : 1,
        .pageSize = kLinesPage,
        .fiscalYearID = fiscalYearID};
    // The form reads the book's latest voucher when it is first shown; the
    // voucher asked for is read once that has come, so that it is the one
    // left on show.
    // The subscriber holds the holder weakly: a screen left before the first
    // read came must not keep the holder alive through its own subscriber.
    const auto bloc = app.get<AccountingVoucherBloc>();
    const std::weak_ptr<AccountingVoucherBloc> weak = bloc;
    // Parented to the screen just pushed, so it is destroyed with that screen if the read never
    // comes.
    auto* once = new QObject(navigator->currentScreen());
    bloc->subscribe(once, [weak, refresh, once](const AccountingVoucherState& previous,
                                                const AccountingVoucherState& next) {
        // Acts only on a step from loading to not loading, and only once: the done property stops
        // a second step that arrives before deleteLater has run.
        if (!previous.isLoading || next.isLoading || once->property("done").toBool()) return;
        once->setProperty("done", true);
        // If the holder is already gone, nothing is sent.
        if (const auto held = weak.lock()) held->add(refresh);
        once->deleteLater();
    });
}

// tenantID and can read the session at each call, not when the services are made.
BookYearEndPanel::Services yearEndServices(AccountingApp& app) {
    const auto session = app.get<SessionCubit>();
    return {.bloc = app.get<BookClosingBloc>(),
            .tenantID =
                [session] {
                    const auto tenant = session->state().tenant();
                    return tenant ? tenant->tenantID : 0;
                },
            .can = [session](const QString& name) { return session->state().can(name); },
            .openNextBook =
                [&app, session](const BookClosingDone& done) {
                    // Nothing happens when no next book was made.
                    if (!done.nextFiscalYear) return;
                    // The next book becomes the one worked in, and stays so
                    // once the session is read again with the book made.
                    session->changeBook(done.nextFiscalYear);
                    session->add(ChooseRole{session->state().role, done.nextFiscalYear});
                    session->add(LoadRolesAndPermissions{});
                    // The opening voucher of the next book is shown only when one was made.
                    if (done.openingVoucherID)
                        openVoucher(app, *done.openingVoucherID, done.nextFiscalYear->fiscalYearID);
                }};
}

// The voucher holder is app-wide, while the lines holder is made once per call and a paste holder
// once per paste.
AccountingVoucherFormScreen::Services accountingVoucherFormServices(AccountingApp& app) {
    return AccountingVoucherFormScreen::Services{
        .bloc = app.get<AccountingVoucherBloc>(),
        .linesBloc = std::make_shared<VoucherLinesBloc>(app.accountingVoucherRepository()),
        .newSearchBloc = [&app] { return std::make_shared<KEZSearchBloc>(app.searchData()); },
        .session = app.get<SessionCubit>(),
        .newPasteBloc =
            [&app] { return std::make_shared<PasteLinesBloc>(app.accountingVoucherRepository()); },
    };
}

BrowsAccountsScreen::Services browsAccountsServices(AccountingApp& app) {
    return BrowsAccountsScreen::Services{
        .bloc = app.get<BrowsAccountsBloc>(),
        .session = app.get<SessionCubit>(),
        .openTree =
            [&app](QWidget* over, int tenantID, int fiscalYearID) {
                // Makes a new tree loader for the given tenant and book each time. The dialog
                // deletes itself on close and is sized 20 px smaller than the window each way; for
                // example, 1400×900 gives 1380×880.
                auto* dialog = new BrowsAccountsTreeDialog(
                    std::make_shared<AccountTreeLoader>(app.accountApi(), tenantID, fiscalYearID), over);
                dialog->setAttribute(Qt::WA_DeleteOnClose);
                if (QWidget* top = over->window()) dialog->resize(top->size() - QSize(20, 20));
                dialog->open();
            },
        .openLedger =
            [&app](const AccountBrowsPayloadParams& filters, int accountID, const QString& title) {
                // The browse filters are carried over, then empty codes are excluded and the
                // clicked account is set.
                MonthReportParams params = MonthReportParams::fromBrowse(filters);
                params.includeEmptyCodes = false;
                params.accountID = accountID;
                openLedgerCard(app, params, title);
            },
    };
}

AccountFormScreen::Services accountFormServices(AccountingApp& app) {
    return AccountFormScreen::Services{
        .bloc = app.get<AccountBloc>(),
        .newSearchBloc = [&app] { return std::make_shared<KEZSearchBloc>(app.searchData()); },
        .session = app.get<SessionCubit>(),
        .openGroupForm =
            [&app](AccountFormScreen::GroupHandBack handBack) {
                // Shown as its own top-level window at 720×560; accountGroupFormForOtherForm has
                // already set it to delete itself on close.
                QWidget* screen = accountGroupFormForOtherForm(app, std::move(handBack));
                screen->resize(720, 560);
                screen->show();
            },
        .openTree =
            [&app](QWidget* over, int tenantID, int fiscalYearID, std::function<void(int)> onAccount) {
                // The chosen account goes back through onAccount; the dialog deletes itself when
                // closed.
                auto* dialog = new AccountTreeDialog(
                    std::make_shared<AccountTreeLoader>(app.accountApi(), tenantID, fiscalYearID),
                    std::move(onAccount), over);
                dialog->setAttribute(Qt::WA_DeleteOnClose);
                dialog->open();
            },
    };
}

// Material and service forms share the app-wide MaterialOrServiceBloc and KEZSearchBloc, and get a
// factory for fresh search holders.
MaterialOrServiceForm::Services materialFormServices(AccountingApp& app) {
    return MaterialOrServiceForm::Services{
        .bloc = app.get<MaterialOrServiceBloc>(),
        .searchBloc = app.get<KEZSearchBloc>(),
        .newSearchBloc = [&app] { return std::make_shared<KEZSearchBloc>(app.searchData()); },
        .session = app.get<SessionCubit>(),
    };
}

QWidget* accountGroupFormForOtherForm(
    AccountingApp& app, std::function<void(std::shared_ptr<const AccountingCodeGroup>)> handBack) {
    // Uses a fresh AccountGroupBloc and KEZSearchBloc rather than the app-wide ones, so this form
    // shares no state with the group form opened from the menu.
    auto* screen = new AccountGroupFormScreen(
        FormStartState::insertFromOtherForm, std::make_shared<AccountGroupBloc>(app.accountGroupRepository()),
        std::make_shared<KEZSearchBloc>(app.searchData()), app.get<SessionCubit>(), std::move(handBack));
    screen->setAttribute(Qt::WA_DeleteOnClose);
    return screen;
}

namespace {

// The menu's label of a route, or the route's own name when no entry opens it.
QString routeTitle(const QString& routeName) {
    // Searches the top-level entries and one level of children only; a deeper entry is not found,
    // and its route falls back to its own name.
    for (const MenuItem& item : mainMenu()) {
        if (item.key == routeName) return item.label;
        for (const MenuItem& child : item.children)
            if (child.key == routeName) return child.label;
    }
    return routeName;
}

}  // namespace

UnknownRouteBuilder unknownRoute(AccountingApp& app) {
    // Unknown names open behind the same sign-in guard and inside the main layout, titled with the
    // menu's label for the name.
    return [&app](const QString& routeName) -> QWidget* {
        const auto loginScreen = [&app] { return new LoginScreen(app.get<AuthBloc>()); };
        return new AuthGuard(
            app.get<AuthBloc>(),
            [&app, routeName, loginScreen] {
                auto* error = new RouteErrorPage(routeName);
                return new MainLayout(shellServices(app), routeTitle(routeName), nullptr, error, loginScreen);
            },
            loginScreen);
    };
}

// Only factories are stored here; each holder is built on its first get and reads its repository
// from the app at that time.
void registerAppBlocs(AccountingApp& app) {
    // Each app-wide state holder adds its row here as it is built.
    app.registerLazy<AuthBloc>(
        [](AccountingApp& root) { return std::make_shared<AuthBloc>(root.authRepository()); });
    app.registerLazy<SessionCubit>(
        [](AccountingApp& root) { return std::make_shared<SessionCubit>(root.sessionRepository()); });
    app.registerLazy<SecurityDataBloc>(
        [](AccountingApp& root) { return std::make_shared<SecurityDataBloc>(root.authRepository()); });
    app.registerLazy<KEZSearchBloc>(
        [](AccountingApp& root) { return std::make_shared<KEZSearchBloc>(root.searchData()); });
    app.registerLazy<AccountGroupBloc>([](AccountingApp& root) {
        return std::make_shared<AccountGroupBloc>(root.accountGroupRepository());
    });
    app.registerLazy<AccountBloc>(
        [](AccountingApp& root) { return std::make_shared<AccountBloc>(root.accountApi()); });
    app.registerLazy<AccountFiscalYearBloc>([](AccountingApp& root) {
        return std::make_shared<AccountFiscalYearBloc>(root.fiscalYearRepository());
    });
    app.registerLazy<MaterialOrServiceBloc>([](AccountingApp& root) {
        return std::make_shared<MaterialOrServiceBloc>(root.materialRepository());
    });
    app.registerLazy<AccountingVoucherBloc>([](AccountingApp& root) {
        return std::make_shared<AccountingVoucherBloc>(root.accountingVoucherRepository());
    });
    app.registerLazy<BrowsAccountsBloc>([](AccountingApp& root) {
        return std::make_shared<BrowsAccountsBloc>(root.accountReviewRepository());
    });
    app.registerLazy<AccountingBalanceBloc>([](AccountingApp& root) {
        return std::make_shared<AccountingBalanceBloc>(root.accountReviewRepository());
    });
    // The TrialBalance, LedgerCard, AccountBook and ProfitLoss holders are separate instances over
    // the one month report repository.
    app.registerLazy<TrialBalanceBloc>(
        [](AccountingApp& root) { return std::make_shared<TrialBalanceBloc>(root.monthReportRepository()); });
    app.registerLazy<LedgerCardBloc>(
        [](AccountingApp& root) { return std::make_shared<LedgerCardBloc>(root.monthReportRepository()); });
    app.registerLazy<AccountBookBloc>(
        [](AccountingApp& root) { return std::make_shared<AccountBookBloc>(root.monthReportRepository()); });
    app.registerLazy<BookClosingBloc>(
        [](AccountingApp& root) { return std::make_shared<BookClosingBloc>(root.bookClosingRepository()); });
    app.registerLazy<AuditTrailBloc>(
        [](AccountingApp& root) { return std::make_shared<AuditTrailBloc>(root.auditTrailRepository()); });
    app.registerLazy<DashboardBloc>(
        [](AccountingApp& root) { return std::make_shared<DashboardBloc>(root.dashboardRepository()); });
    app.registerLazy<ProfitLossBloc>(
        [](AccountingApp& root) { return std::make_shared<ProfitLossBloc>(root.monthReportRepository()); });
}
