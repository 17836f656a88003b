// The main layout: loading roles and permissions, restoring the last role
// and book, the book redirect, the permission-filtered menu, the role
// selector, the security-data dialog and the dashboard.
#include "screens/main_layout.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QJsonDocument>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include "app_navigator.h"
#include "auth_guard.h"
#include "blocs/account_fiscal_year/account_fiscal_year_form.h"
#include "blocs/auth/auth_bloc.h"
#include "blocs/auth/login_screen.h"
#include "blocs/security/security_data_bloc.h"
#include "blocs/session/session_cubit.h"
#include "components/widgets/app_snack.h"
#include "components/widgets/custom_button.h"
#include "components/widgets/labeled_textbox.h"
#include "screens/dashboard_screen.h"
#include "screens/role_selector.h"
#include "screens/security_data_dialog.h"
#include "screens/shell_texts.h"
#include "screens/side_menu.h"
#include "shell_fixture.h"

using namespace Qt::StringLiterals;
using namespace shell_json;
using Reply = ShellFixture::Reply;

namespace {

// Turns a null-terminated UTF-16 text such as a ShellTexts constant into a QString for comparison
// with menu and label text.
QString t(const char16_t* text) {
    return QString::fromUtf16(text);
}

// Two roles whose IDs 1 and 2 match the permission replies set in init: role 1, with books 11 and
// 12, gets every permission; role 2, with books 21 and 22, only material.read. Only role 1 gets
// the fourth argument.
QList<QJsonObject> twoRoles() {
    return {role(1, u"حسابدار"_s, QList<QJsonObject>{book(11, u"۱۴۰۲"_s), book(12, u"۱۴۰۳"_s)}, u"علی"_s),
            role(2, u"مدیر"_s, QList<QJsonObject>{book(21, u"۱۴۰۲"_s), book(22, u"۱۴۰۳"_s)})};
}

// Builds a layout over the fixture's services with a fixed title, the given body or an empty
// widget, and a factory for the view shown while signed out; the caller owns it.
MainLayout* newLayout(ShellFixture& shell, QWidget* body = nullptr) {
    return new MainLayout(shell.services(), u"عنوان"_s, nullptr, body ? body : new QWidget,
                          [] { return new QLabel(u"signed out"_s); });
}

}  // namespace

// Each test function gets a fresh fixture from init with the role and permission replies already
// set; signIn then authenticates through a stored sign-in so that a new layout can load.
class MainLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void loadRestoresRoleAndBook_data();
    void loadRestoresRoleAndBook();
    void loadThatStopsTellsWhyAndOffersRetryAndSignOut();
    void menuShowsWhatThePermissionsAllow_data();
    void menuShowsWhatThePermissionsAllow();
    void tappedEntryIsStoredAndHighlightedNextTime();
    void sideMenuAnswersTheKeyboardAndOpenGroupsKeepTheirIcon();
    void roleWithoutBooksRedirectsOnce();
    void roleSelectorChoosesRoleAndBook();
    void securityDataDialog();
    void settingsEntryOnlyWithSettings();
    void dashboardShowsVersionPositionAndName();
    void signedOutShowsTheSignedOutView();
    void requestsNameTheChosenTenantAndBook();
    void signingInAndOutKeepsOneScreenOfEachKind();

private:
    // Stores the shell_json profile as a sign-in, starts the auth bloc and waits until it is
    // authenticated.
    void signIn();

    // Replaced by init for each test function, and by hand within loops that need several fresh
    // starts.
    std::unique_ptr<ShellFixture> shell_;
};

void MainLayoutTest::init() {
    // Resets before creating, so the old fixture is destroyed before a new one starts when init is
    // called by hand.
    shell_.reset();
    shell_ = std::make_unique<ShellFixture>();
    QVERIFY(shell_->start());
    // Route perm/3 also answers with every permission, for the rows that use a role with ID 3.
    shell_->setReply(u"GET /api/auth/pos"_s, {200, roles(twoRoles())});
    shell_->setReply(u"GET /api/auth/perm/1"_s, {200, allPermissions()});
    shell_->setReply(u"GET /api/auth/perm/2"_s, {200, permissions({u"material.read"_s})});
    shell_->setReply(u"GET /api/auth/perm/3"_s, {200, allPermissions()});
}

void MainLayoutTest::cleanup() {
    shell_.reset();
}

void MainLayoutTest::signIn() {
    shell_->storeSignIn(profile);
    shell_->app().get<AuthBloc>()->add(AppStarted{});
    QTRY_VERIFY(shell_->app().get<AuthBloc>()->state().is<AuthAuthenticated>());
}

void MainLayoutTest::loadRestoresRoleAndBook_data() {
    QTest::addColumn<QByteArray>("positions");
    QTest::addColumn<int>("lastRole");  // -1: none stored
    QTest::addColumn<int>("lastBook");
    QTest::addColumn<int>("role");
    QTest::addColumn<int>("book");  // -1: none
    // The value of lastBookKey after loading, -1 when the key is absent.
    QTest::addColumn<int>("storedBook");

    const QByteArray two = roles(twoRoles());
    // Both stored keys match: role 2 with book 22 is chosen.
    QTest::newRow("stored role and book found") << two << 2 << 22 << 2 << 22 << 22;
    // Nothing stored: role 1 with its first book 11, which is then stored.
    QTest::newRow("nothing stored: the first of each") << two << -1 << -1 << 1 << 11 << 11;
    // Stored role 9 is missing, so role 1 is taken, but the stored book 12 is found in role 1 and
    // kept.
    QTest::newRow("stored role no longer exists") << two << 9 << 12 << 1 << 12 << 12;
    // Role 2 lacks book 12, so its first book 21 is chosen and overwrites the stored 12.
    QTest::newRow("stored book the tenant lacks") << two << 2 << 12 << 2 << 21 << 21;
    // No book to choose: the session has no year and the stored 12 is left as it was.
    QTest::newRow("role without books")
        << roles({role(3, u"انباردار"_s, QList<QJsonObject>{})}) << 3 << 12 << 3 << -1 << 12;
    // A role given no book list at all: no book is chosen or stored.
    QTest::newRow("tenant without a book list")
        << roles({role(3, u"انباردار"_s, std::nullopt)}) << -1 << -1 << 3 << -1 << -1;
}

void MainLayoutTest::loadRestoresRoleAndBook() {
    QFETCH(QByteArray, positions);
    QFETCH(int, lastRole);
    QFETCH(int, lastBook);
    QFETCH(int, role);
    QFETCH(int, book);
    QFETCH(int, storedBook);
    shell_->setReply(u"GET /api/auth/pos"_s, {200, positions});
    // Settings are written before sign-in so the new layout finds them when it loads.
    if (lastRole >= 0) QSettings().setValue(MainLayout::lastRoleKey, lastRole);
    if (lastBook >= 0) QSettings().setValue(MainLayout::lastBookKey, lastBook);
    signIn();

    std::unique_ptr<MainLayout> layout(newLayout(*shell_));
    QSignalSpy finished(layout.get(), &MainLayout::loadFinished);
    // Loading goes on after construction, so the layout first shows its loading view.
    QCOMPARE(layout->showing(), MainLayout::Showing::loading);
    QVERIFY(finished.wait(10000));
    QCOMPARE(layout->showing(), MainLayout::Showing::content);
    QCOMPARE(layout->chosenRole()->positionID, role);
    const SessionState& session = shell_->app().get<SessionCubit>()->state();
    QCOMPARE(session.role->positionID, role);
    QCOMPARE(session.year ? session.year->fiscalYearID : -1, book);
    QCOMPARE(QSettings().value(MainLayout::lastBookKey, -1).toInt(), storedBook);
    // The chosen role's permissions are requested exactly once.
    QCOMPARE(shell_->count(u"GET /api/auth/perm/"_s + QString::number(role)), 1);
    QCOMPARE(session.permissions, layout->permissions());
}

void MainLayoutTest::loadThatStopsTellsWhyAndOffersRetryAndSignOut() {
    struct Case {
        QString route;
        Reply reply;
        QString shown;  // the text the layout shows, or a part of it
    };
    // An empty role list and an unsuccessful answer both read as not assigned; HTTP errors show
    // their status code, for the role list and for the permissions alike.
    const QList<Case> cases = {
        {u"GET /api/auth/pos"_s, {200, roles({})}, t(ShellTexts::notAssigned)},
        {u"GET /api/auth/pos"_s, {200, R"({"success":false,"message":"x"})"}, t(ShellTexts::notAssigned)},
        {u"GET /api/auth/pos"_s, {500, "{}"}, u"500"_s},
        {u"GET /api/auth/perm/1"_s, {403, R"({"success":false,"message":"x"})"}, u"403"_s},
    };
    for (const Case& c : cases) {
        // Four cases run in one test function, so each restarts the fixture and signs in again by
        // hand.
        cleanup();
        init();
        signIn();
        shell_->setReply(c.route, c.reply);
        // Removing the stored book lets the check below tell whether a failed load stored one;
        // only a permissions failure, which comes after a role and book are picked, may leave it
        // stored.
        QSettings().remove(MainLayout::lastBookKey);
        std::unique_ptr<MainLayout> layout(newLayout(*shell_));
        QSignalSpy finished(layout.get(), &MainLayout::loadFinished);
        QVERIFY(finished.wait(10000));
        QCOMPARE(layout->showing(), MainLayout::Showing::loadFailed);
        // A failed load still counts as loading.
        QVERIFY(layout->isLoading());
        QVERIFY2(layout->loadFailure().contains(c.shown), qPrintable(layout->loadFailure()));
        QVERIFY(!QSettings().contains(MainLayout::lastBookKey) || c.route.contains(u"perm"));

        // Once the server answers, retrying brings the content.
        shell_->setReply(u"GET /api/auth/pos"_s, {200, roles(twoRoles())});
        shell_->setReply(u"GET /api/auth/perm/1"_s, {200, allPermissions()});
        layout->retryButton()->click();
        QVERIFY(finished.wait(10000));
        QCOMPARE(layout->showing(), MainLayout::Showing::content);

        // The failing reply again, then a retry that fails, so sign-out is pressed from the
        // failure view.
        shell_->setReply(c.route, c.reply);
        layout->retryButton()->click();
        QVERIFY(finished.wait(10000));
        layout->signOutButton()->click();
        QTRY_VERIFY(shell_->app().get<AuthBloc>()->state().is<AuthUnauthenticated>());
        // After sign-out the layout shows its signed-out view.
        QCOMPARE(layout->showing(), MainLayout::Showing::signedOut);
    }
}

void MainLayoutTest::menuShowsWhatThePermissionsAllow_data() {
    QTest::addColumn<QStringList>("granted");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("hidden");
    const QString trial = t(ShellTexts::trialBalance);
    // accounting_balance brings the statements group with the balance sheet, trial balance and
    // profit and loss; accounting_profit_and_loss brings the reports group with the voucher
    // report; goods and voucher stay hidden without their permissions.
    QTest::newRow("everything") << QStringList{u"dashboard.show"_s, u"accounting_balance.show"_s,
                                               u"accounting_profit_and_loss.show"_s, u"service.read"_s}
                                << QStringList{t(ShellTexts::dashboard),     t(ShellTexts::statements),
                                               t(ShellTexts::balanceSheet),  trial,
                                               t(ShellTexts::profitAndLoss), t(ShellTexts::reports),
                                               t(ShellTexts::voucherReport), t(ShellTexts::services)}
                                << QStringList{t(ShellTexts::goods), t(ShellTexts::voucher)};
    // Without accounting_balance the profit-and-loss entry is hidden with the statements, although
    // its permission still brings the voucher report.
    QTest::newRow("no balance sheet")
        << QStringList{u"dashboard.show"_s, u"accounting_profit_and_loss.show"_s}
        << QStringList{t(ShellTexts::dashboard), t(ShellTexts::reports), t(ShellTexts::voucherReport)}
        << QStringList{t(ShellTexts::statements), t(ShellTexts::balanceSheet), trial,
                       t(ShellTexts::profitAndLoss)};
    // material.read alone shows persons, shops and goods, and no dashboard or reports.
    QTest::newRow("no dashboard") << QStringList{u"material.read"_s}
                                  << QStringList{t(ShellTexts::persons), t(ShellTexts::shops),
                                                 t(ShellTexts::goods)}
                                  << QStringList{t(ShellTexts::dashboard), t(ShellTexts::reports)};
    QTest::newRow("nothing") << QStringList{} << QStringList{} << QStringList{t(ShellTexts::dashboard)};
}

void MainLayoutTest::menuShowsWhatThePermissionsAllow() {
    QFETCH(QStringList, granted);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, hidden);
    shell_->setReply(u"GET /api/auth/perm/1"_s, {200, permissions(granted)});
    signIn();
    std::unique_ptr<MainLayout> layout(newLayout(*shell_));
    QSignalSpy finished(layout.get(), &MainLayout::loadFinished);
    QVERIFY(finished.wait(10000));
    const QStringList labels = layout->sideMenu()->labels();
    for (const QString& label : shown) QVERIFY2(labels.contains(label), qPrintable(label));
    for (const QString& label : hidden) QVERIFY2(!labels.contains(label), qPrintable(label));
    // With no permission at all the menu has no label.
    if (granted.isEmpty()) QVERIFY(labels.isEmpty());
}

void MainLayoutTest::sideMenuAnswersTheKeyboardAndOpenGroupsKeepTheirIcon() {
    signIn();
    std::unique_ptr<MainLayout> layout(newLayout(*shell_));
    QSignalSpy finished(layout.get(), &MainLayout::loadFinished);
    QVERIFY(finished.wait(10000));
    layout->resize(1000, 700);
    layout->show();
    // Made the active window so that key clicks reach the focus widget.
    QApplication::setActiveWindow(layout.get());
    QVERIFY(QTest::qWaitForWindowActive(layout.get()));
    layout->openSideMenu();
    QVERIFY(layout->sideMenu()->isVisible());
    // The open menu takes the focus, so that Escape reaches it.
    QTRY_VERIFY(layout->sideMenu()->hasFocus());
    // Escape closes the menu.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!layout->sideMenu()->isVisible());

    // Down through the entries, Enter on a closed group opens it, and Enter
    // on an entry opens its screen as a click does.
    layout->openSideMenu();
    QTRY_VERIFY(layout->sideMenu()->hasFocus());
    QTreeWidget* menuTree = layout->sideMenu()->tree();
    QVERIFY(menuTree->currentItem());
    // At most 60 presses: Return on a closed group opens it, Down moves on otherwise, until the
    // account-code entry is current; the cap ends the loop if it is never reached.
    for (int presses = 0; presses < 60 && menuTree->currentItem()->text(0) != t(ShellTexts::accountCode);
         ++presses) {
        QTreeWidgetItem* at = menuTree->currentItem();
        QTest::keyClick(QApplication::focusWidget(),
                        at->childCount() > 0 && !at->isExpanded() ? Qt::Key_Return : Qt::Key_Down);
    }
    QCOMPARE(menuTree->currentItem()->text(0), t(ShellTexts::accountCode));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Return on the entry stores its key, accounting_code, as tapping does.
    QTRY_COMPARE(QSettings().value(MainLayout::lastMenuKey).toString(), u"accounting_code"_s);

    // An open group is drawn with the icon it has when closed.
    QTreeWidget* tree = layout->sideMenu()->tree();
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tree->topLevelItem(i);
        // Only groups, the items with children, are checked.
        if (item->childCount() == 0) continue;
        item->setExpanded(true);
        const QIcon icon = item->icon(0);
        // The open state has an icon of its own to draw, identical pixel for pixel to the closed
        // one.
        QVERIFY2(!icon.pixmap(22, 22, QIcon::Normal, QIcon::On).isNull(), qPrintable(item->text(0)));
        QCOMPARE(icon.pixmap(22, 22, QIcon::Normal, QIcon::On).toImage(),
                 icon.pixmap(22, 22, QIcon::Normal, QIcon::Off).toImage());
    }
}

void MainLayoutTest::tappedEntryIsStoredAndHighlightedNextTime() {
    signIn();
    std::unique_ptr<MainLayout> layout(newLayout(*shell_));
    QSignalSpy finished(layout.get(), &MainLayout::loadFinished);
    QVERIFY(finished.wait(10000));
    // Nothing is highlighted while no entry is stored.
    QVERIFY(layout->sideMenu()->highlighted().isEmpty());
    const auto menu = layout->shownMenu();
    const auto entry = std::find_if(menu.begin(), menu.end(),
                                    [](const MenuItem& m) { return m.label == t(ShellTexts::accountCode); });
    QVERIFY(entry != menu.end());
    // Tapping stores the entry's key under lastMenuKey.
    layout->tapMenuEntry(*entry);
    QCOMPARE(QSettings().value(MainLayout::lastMenuKey).toString(), u"accounting_code"_s);

    // A new layout reads the stored key and highlights that entry.
    std::unique_ptr<MainLayout> next(newLayout(*shell_));
    QSignalSpy nextFinished(next.get(), &MainLayout::loadFinished);
    QVERIFY(nextFinished.wait(10000));
    QCOMPARE(next->selectedMenuKey(), u"accounting_code"_s);
    QCOMPARE(next->sideMenu()->highlighted(), QStringList{t(ShellTexts::accountCode)});

    // A group lights up with any of its keys: the trial balance its own
    // entry and the statements, the voucher report its group only.
    QSettings().setValue(MainLayout::lastMenuKey, u"trial_balance"_s);
    std::unique_ptr<MainLayout> third(newLayout(*shell_));
    QSignalSpy thirdFinished(third.get(), &MainLayout::loadFinished);
    QVERIFY(thirdFinished.wait(10000));
    // The trial balance key lights its entry and its group, not the reports group nor the balance
    // sheet beside it.
    const QStringList lit = third->sideMenu()->highlighted();
    QVERIFY(lit.contains(t(ShellTexts::statements)));
    QVERIFY(lit.contains(t(ShellTexts::trialBalance)));
    QVERIFY(!lit.contains(t(ShellTexts::reports)));
    QVERIFY(!lit.contains(t(ShellTexts::balanceSheet)));
    QSettings().setValue(MainLayout::lastMenuKey, u"accounting_profit_and_loss"_s);
    std::unique_ptr<MainLayout> fourth(newLayout(*shell_));
    QSignalSpy fourthFinished(fourth.get(), &MainLayout::loadFinished);
    QVERIFY(fourthFinished.wait(10000));
    const QStringList voucherReportLit = fourth->sideMenu()->highlighted();
    // The profit-and-loss key lights the reports group and not the statements.
    QVERIFY(voucherReportLit.contains(t(ShellTexts::reports)));
    QVERIFY(!voucherReportLit.contains(t(ShellTexts::statements)));
}

void MainLayoutTest::roleWithoutBooksRedirectsOnce() {
    // A role with an empty book list; its permissions come from the perm/3 reply set in init.
    shell_->setReply(u"GET /api/auth/pos"_s, {200, roles({role(3, u"انباردار"_s, QList<QJsonObject>{})})});
    shell_->storeSignIn(profile);
    // run builds the navigator, which starts on the splash page; it is owned here.
    std::unique_ptr<AppNavigator> navigator(shell_->app().run());
    // The splash page signs in with the stored token and opens the dashboard,
    // whose layout finds no book and replaces itself with the fiscal years.
    QTRY_COMPARE_WITH_TIMEOUT(navigator->routeStack(),
                              (QStringList{u"splash page"_s, MainLayout::fiscalYearRoute}), 10000);
    QTest::qWait(300);
    // After a pause the stack is unchanged: the redirect happened once.
    QCOMPARE(navigator->routeStack(), (QStringList{u"splash page"_s, MainLayout::fiscalYearRoute}));

    // The book form stands inside the main layout, so the menu, the user
    // menu and sign-out stay within reach.
    auto* frame = navigator->currentScreen()->findChild<MainLayout*>();
    QVERIFY(frame);
    // The frame ends in its content view with the fiscal-year form inside.
    QTRY_COMPARE_WITH_TIMEOUT(frame->showing(), MainLayout::Showing::content, 10000);
    QVERIFY(frame->findChild<AccountFiscalYearFormScreen*>());
    // Checked relative to the frame, so it holds whether or not the top window is shown.
    QVERIFY(frame->menuButton()->isVisibleTo(frame));
    QTest::qWait(300);
    QCOMPARE(navigator->routeStack().size(), 2);  // no second redirect from the page itself
    // Signing out replaces the top route with the login page.
    frame->signOut();
    QTRY_COMPARE(navigator->routeStack(), (QStringList{u"splash page"_s, u"login page"_s}));

    // A layout on the fiscal-year route itself does not redirect.
    shell_->storeSignIn(profile);
    shell_->app().get<AuthBloc>()->add(AppStarted{});
    // The second sign-in lands on the route named "dashboar".
    QTRY_COMPARE(navigator->currentRoute(), u"dashboar"_s);
    auto* screen = newLayout(*shell_);
    QSignalSpy finished(screen, &MainLayout::loadFinished);
    // The navigator takes the pushed layout as its screen.
    navigator->pushScreen(MainLayout::fiscalYearRoute, screen);
    QVERIFY(finished.wait(10000));
    QTest::qWait(100);
    // After loading it is still the current screen: a layout already on the fiscal-year route does
    // not redirect.
    QCOMPARE(navigator->currentScreen(), screen);
}

void MainLayoutTest::roleSelectorChoosesRoleAndBook() {
    signIn();
    std::unique_ptr<MainLayout> layout(newLayout(*shell_));
    QSignalSpy finished(layout.get(), &MainLayout::loadFinished);
    QVERIFY(finished.wait(10000));
    QDialog* dialog = layout->openRoleSelector();
    // The selector's tree is found by its object name "roles".
    auto* list = dialog->findChild<QTreeWidget*>(u"roles"_s);
    QCOMPARE(list->topLevelItemCount(), 2);
    QCOMPARE(list->topLevelItem(1)->text(0), u"مدیر - دفتر مرکزی\nمالک دفتر"_s);
    // Each role row holds its books as children; role 2 has two.
    QCOMPARE(list->topLevelItem(1)->childCount(), 2);

    // Choosing the second role's second book.
    QPointer<QDialog> chosen(dialog);
    QTreeWidgetItem* book = list->topLevelItem(1)->child(1);
    // Emitting itemClicked on the second role's second book acts as a click on it.
    emit list->itemClicked(book, 0);
    QTRY_COMPARE(layout->chosenRole()->positionID, 2);
    const SessionState& session = shell_->app().get<SessionCubit>()->state();
    QCOMPARE(session.role->positionID, 2);
    QCOMPARE(session.year->fiscalYearID, 22);
    // The choice is stored as the last role and book.
    QCOMPARE(QSettings().value(MainLayout::lastRoleKey).toInt(), 2);
    QCOMPARE(QSettings().value(MainLayout::lastBookKey).toInt(), 22);
    // The menu follows the new role's permissions.
    QVERIFY(!layout->sideMenu()->labels().contains(t(ShellTexts::dashboard)));
    QVERIFY(layout->sideMenu()->labels().contains(t(ShellTexts::goods)));
    QTRY_VERIFY(!chosen);  // closed, and gone with it

    // A failing choice changes nothing but the stored keys.
    shell_->setReply(u"GET /api/auth/perm/1"_s, {500, "{}"});
    dialog = layout->openRoleSelector();
    list = dialog->findChild<QTreeWidget*>(u"roles"_s);
    emit list->itemClicked(list->topLevelItem(0)->child(0), 0);
    // The keys are stored before the permissions load, so they change even though it fails.
    QTRY_COMPARE(QSettings().value(MainLayout::lastRoleKey).toInt(), 1);
    QTest::qWait(300);
    // Role, book and the open dialog stay as they were.
    QCOMPARE(layout->chosenRole()->positionID, 2);
    QCOMPARE(session.year->fiscalYearID, 22);
    QVERIFY(dialog->isVisible());
}

void MainLayoutTest::securityDataDialog() {
    signIn();
    std::unique_ptr<MainLayout> layout(newLayout(*shell_));
    QSignalSpy finished(layout.get(), &MainLayout::loadFinished);
    QVERIFY(finished.wait(10000));
    SecurityDataDialog* dialog = layout->openSecurityData();
    // With all four boxes empty the warning lists four lines, each ending in a newline.
    QCOMPARE(dialog->warning(), t(ShellTexts::warnUserName) + u"\n"_s + t(ShellTexts::warnPassword) +
                                    u"\n"_s + t(ShellTexts::warnNewPassword) + u"\n"_s +
                                    t(ShellTexts::warnRepeat) + u"\n"_s);
    dialog->userName()->setText(u" "_s);  // blanks count as filled
    dialog->currentPassword()->setText(u"old"_s);
    dialog->newPassword()->setText(u"new"_s);
    dialog->repeat()->setText(u"neu"_s);
    // Every box filled, but the repeat differs: only the mismatch line is left.
    QCOMPARE(dialog->warning(), t(ShellTexts::warnMismatch) + u"\n"_s);
    dialog->saveButton()->click();
    // Saving shows the warning text as a snack and sends nothing.
    QTRY_COMPARE(SnackHost::of(dialog)->currentText(), t(ShellTexts::warnMismatch) + u"\n"_s);
    QCOMPARE(shell_->count(u"POST /api/auth/changepass"_s), 0);

    // A new password of blanks only is no password.
    dialog->newPassword()->setText(u"   "_s);
    dialog->repeat()->setText(u"   "_s);
    // A blank-only new password and repeat bring back their two lines.
    QCOMPARE(dialog->warning(),
             t(ShellTexts::warnNewPassword) + u"\n"_s + t(ShellTexts::warnRepeat) + u"\n"_s);
    dialog->saveButton()->click();
    QCOMPARE(shell_->count(u"POST /api/auth/changepass"_s), 0);

    // A refusal is told with the server's own message and the dialog stays.
    dialog->userName()->setText(u"ali"_s);
    dialog->newPassword()->setText(u"new"_s);
    dialog->repeat()->setText(u"new"_s);
    shell_->setReply(u"POST /api/auth/changepass"_s,
                     {403, R"({"success":false,"message":"رمز فعلی نادرست است"})"});
    // saveFinished ends the wait for the refused answer.
    QSignalSpy saved(dialog, &SecurityDataDialog::saveFinished);
    dialog->saveButton()->click();
    QVERIFY(saved.wait(10000));
    QVERIFY(dialog->isVisible());
    // The bloc's message begins with the server's message, and the session stays signed in.
    QVERIFY(shell_->app().get<SecurityDataBloc>()->state().message.startsWith(u"رمز فعلی نادرست است"_s));
    QVERIFY(shell_->app().get<AuthBloc>()->state().is<AuthAuthenticated>());

    // Passwords go without surrounding blanks, as sign-in sends them.
    dialog->currentPassword()->setText(u" old "_s);
    dialog->newPassword()->setText(u" new "_s);
    shell_->setReply(u"POST /api/auth/changepass"_s, {200, R"({"success":true,"message":""})"});
    // A successful change signs the user out and closes the dialog.
    dialog->saveButton()->click();
    QTRY_VERIFY(shell_->app().get<AuthBloc>()->state().is<AuthUnauthenticated>());
    QVERIFY(!dialog->isVisible());
    QList<QByteArray> sent;
    // Only the password-change bodies are kept; the last is the successful one.
    for (const auto& [route, body] : shell_->requests())
        if (route == u"POST /api/auth/changepass"_s) sent.append(body);
    // The successful body carries "old" and "new" without their blanks, and the username "ali".
    QCOMPARE(
        QJsonDocument::fromJson(sent.last()).object(),
        (QJsonObject{{u"userName"_s, u"ali"_s}, {u"password"_s, u"old"_s}, {u"newPassword"_s, u"new"_s}}));
}

void MainLayoutTest::settingsEntryOnlyWithSettings() {
    signIn();
    std::unique_ptr<MainLayout> plain(newLayout(*shell_));
    // The sixth argument, a factory for a settings widget and its title, is what adds the settings
    // action.
    std::unique_ptr<MainLayout> withSettings(new MainLayout(
        shell_->services(), u"عنوان"_s, new QLabel(u"وضعیت"_s), new QWidget, [] { return new QLabel; },
        [] { return std::pair<QWidget*, QString>(new QLabel(u"محتوا"_s), u"تنظیمات فرم"_s); }));
    QSignalSpy a(plain.get(), &MainLayout::loadFinished);
    QSignalSpy b(withSettings.get(), &MainLayout::loadFinished);
    // Both layouts load at once, so one may already have finished while the other was waited on;
    // checking the count first avoids waiting for a signal already past.
    QVERIFY(a.count() > 0 || a.wait(10000));
    QVERIFY(b.count() > 0 || b.wait(10000));
    const auto names = [](MainLayout& layout) {
        QStringList names;
        for (QAction* action : layout.userMenuButton()->menu()->actions()) names.append(action->objectName());
        return names;
    };
    // The user menu's actions by object name; settings sits before exit only when the factory was
    // given.
    QCOMPARE(names(*plain), (QStringList{u"role"_s, u"userData"_s, u"exit"_s}));
    QCOMPARE(names(*withSettings), (QStringList{u"role"_s, u"userData"_s, u"settings"_s, u"exit"_s}));
    const QList<QAction*> actions = plain->userMenuButton()->menu()->actions();
    // The texts: the chosen role's name, the user's full name and exit.
    QCOMPARE(actions[0]->text(), u"حسابدار"_s);
    QCOMPARE(actions[1]->text(), u"علی رضایی"_s);
    QCOMPARE(actions[2]->text(), t(ShellTexts::exit));
}

void MainLayoutTest::dashboardShowsVersionPositionAndName() {
    signIn();
    // The session is initialized from the same profile before the dashboard is built.
    shell_->app().get<SessionCubit>()->initialize(UserData::fromJsonText(profile));
    auto dashboard = std::make_unique<DashboardScreen>(shell_->services(), [] { return new QLabel; });
    // Before the layout finishes loading, the version line is only its caption.
    QCOMPARE(dashboard->versionLine(), t(ShellTexts::version));
    QSignalSpy finished(dashboard->mainLayout(), &MainLayout::loadFinished);
    QVERIFY(finished.wait(10000));
    QVERIFY(dashboard->versionLine().startsWith(t(ShellTexts::version)));
    // "1.0.0+1" held in a left-to-right isolate: shown as is, not as "1+1.0.0".
    QVERIFY(QRegularExpression(u"^\\x{2066}\\d+\\.\\d+\\.\\d+\\+\\d+\\x{2069}$"_s)
                .match(dashboard->versionLine().mid(t(ShellTexts::version).size()))
                .hasMatch());
    // The label named "version" shows the same line.
    QCOMPARE(dashboard->findChild<QLabel*>(u"version"_s)->text(), dashboard->versionLine());
    // Only when KEZ_SCREENSHOT_DIR names a folder: shows the dashboard and saves a picture of it
    // there.
    if (const QString folder = qEnvironmentVariable("KEZ_SCREENSHOT_DIR"); !folder.isEmpty()) {
        dashboard->resize(900, 300);
        dashboard->show();
        QVERIFY(QTest::qWaitForWindowExposed(dashboard.get()));
        QTest::qWait(300);
        QVERIFY(dashboard->grab().save(QDir(folder).filePath(u"dashboard-version.png"_s)));
        dashboard->hide();
    }
    // Role 1's name and the user's full name, each after its caption.
    QCOMPARE(dashboard->positionLine(), t(ShellTexts::position) + u"حسابدار"_s);
    QCOMPARE(dashboard->nameLine(), t(ShellTexts::fullName) + u"علی رضایی"_s);
    QCOMPARE(dashboard->findChild<QLabel*>(u"name"_s)->text(), dashboard->nameLine());

    // The second role has no chart point: a blank in place of the name.
    QDialog* dialog = dashboard->mainLayout()->openRoleSelector();
    auto* list = dialog->findChild<QTreeWidget*>(u"roles"_s);
    // Clicking the second role's first book.
    emit list->itemClicked(list->topLevelItem(1)->child(0), 0);
    QTRY_COMPARE(dashboard->positionLine(), t(ShellTexts::position) + u"مدیر"_s);
    QCOMPARE(dashboard->nameLine(), t(ShellTexts::fullName) + u" "_s);
    QCOMPARE(dashboard->findChild<QLabel*>(u"position"_s)->text(), dashboard->positionLine());
}

void MainLayoutTest::signedOutShowsTheSignedOutView() {
    // While signed out nothing is asked of the server.
    std::unique_ptr<MainLayout> layout(newLayout(*shell_));
    // Not signed in: the layout shows the view from its signed-out factory at once.
    QCOMPARE(layout->showing(), MainLayout::Showing::signedOut);
    QVERIFY(layout->findChild<QLabel*>() != nullptr);
    QTest::qWait(100);
    // After a pause, still no request for the roles.
    QCOMPARE(shell_->count(u"GET /api/auth/pos"_s), 0);
    // The guard shows progress while busy and the protected screen once signed in.
    AuthGuard guard(
        shell_->app().get<AuthBloc>(), [] { return new QLabel(u"protected"_s); },
        [] { return new QLabel(u"fallback"_s); });
    // Before sign-in the guard shows its fallback.
    QCOMPARE(guard.showing(), AuthGuard::Showing::fallback);
    signIn();
    QCOMPARE(guard.showing(), AuthGuard::Showing::protectedScreen);
    // The spy is made only after sign-in; the load it awaits starts on sign-in and finishes later.
    QSignalSpy finished(layout.get(), &MainLayout::loadFinished);
    QVERIFY(finished.wait(10000));
    QCOMPARE(layout->showing(), MainLayout::Showing::content);
}

void MainLayoutTest::requestsNameTheChosenTenantAndBook() {
    QList<QJsonObject> list = twoRoles();
    // The second role belongs to another tenant.
    QJsonObject second = list[1];
    QJsonObject department = second[u"department"_s].toObject();
    QJsonObject person = department[u"person"_s].toObject();
    QJsonObject tenant = person[u"tenant"_s].toObject();
    tenant[u"tenantID"_s] = 2;
    person[u"tenant"_s] = tenant;
    department[u"person"_s] = person;
    second[u"department"_s] = department;
    list[1] = second;
    shell_->setReply(u"GET /api/auth/pos"_s, {200, roles(list)});
    signIn();
    std::unique_ptr<MainLayout> layout(newLayout(*shell_));
    QSignalSpy finished(layout.get(), &MainLayout::loadFinished);
    QVERIFY(finished.wait(10000));
    // Nothing is chosen while the roles load.
    QVERIFY(!shell_->lastHeaders(u"GET /api/auth/pos"_s).contains(u"x-tenant-id"_s));
    QVERIFY(!shell_->lastHeaders(u"GET /api/auth/perm/1"_s).contains(u"x-tenant-id"_s));

    // Choosing role 2 with book 22: the request that loads its permissions
    // still names the first choice, every later one the new.
    layout->_selectBook(layout->roles()[1], booksOfRole(layout->roles()[1].get())[1]);
    QTRY_COMPARE(layout->chosenRole()->positionID, 2);
    // Role 2's permissions request still names tenant 1 and book 11, the choice made at load.
    QCOMPARE(shell_->lastHeaders(u"GET /api/auth/perm/2"_s).value(u"x-tenant-id"_s), u"1"_s);
    QCOMPARE(shell_->lastHeaders(u"GET /api/auth/perm/2"_s).value(u"x-fiscal-year-id"_s), u"11"_s);
    layout->_selectRole(layout->roles()[0]);
    QTRY_COMPARE(layout->chosenRole()->positionID, 1);
    // Choosing role 1 again: its permissions request names tenant 2 and book 22, the choice before
    // it.
    QCOMPARE(shell_->lastHeaders(u"GET /api/auth/perm/1"_s).value(u"x-tenant-id"_s), u"2"_s);
    QCOMPARE(shell_->lastHeaders(u"GET /api/auth/perm/1"_s).value(u"x-fiscal-year-id"_s), u"22"_s);

    // Signing out ends the session on the server with its own tokens, and
    // the next requests name no tenant.
    layout->signOut();
    QTRY_COMPARE(shell_->count(u"POST /api/auth/logout"_s), 1);
    // The logout request carries the stored access token as a bearer token, and its body only the
    // refresh token.
    QCOMPARE(shell_->lastHeaders(u"POST /api/auth/logout"_s).value(u"authorization"_s), u"Bearer A"_s);
    QCOMPARE(QJsonDocument::fromJson(shell_->requests().last().second).object(),
             (QJsonObject{{u"refreshToken"_s, u"R"_s}}));
    // The access token is removed from the secure store.
    QVERIFY(!shell_->store().entries().contains(u"access_token"_s));
    signIn();
    std::unique_ptr<MainLayout> next(newLayout(*shell_));
    QSignalSpy nextFinished(next.get(), &MainLayout::loadFinished);
    QVERIFY(nextFinished.wait(10000));
    // After signing in again, the role list is requested with no tenant named.
    QVERIFY(!shell_->lastHeaders(u"GET /api/auth/pos"_s).contains(u"x-tenant-id"_s));
}

void MainLayoutTest::signingInAndOutKeepsOneScreenOfEachKind() {
    shell_->storeSignIn(profile);
    std::unique_ptr<AppNavigator> navigator(shell_->app().run());
    // Counts the layouts still alive under the navigator.
    const auto layoutsAlive = [&] { return navigator->findChildren<MainLayout*>().size(); };
    // The stored sign-in leads from the splash page to the dashboard, which loads the roles once.
    QTRY_COMPARE_WITH_TIMEOUT(navigator->currentRoute(), u"dashboar"_s, 10000);
    QTRY_COMPARE(shell_->count(u"GET /api/auth/pos"_s), 1);
    // Three more rounds of sign-out and sign-in; round is the number of role loads expected by the
    // end of each.
    for (int round = 2; round <= 4; ++round) {
        shell_->app().get<AuthBloc>()->add(LogoutRequested{});
        QTRY_COMPARE(navigator->routeStack(), (QStringList{u"splash page"_s, u"login page"_s}));
        // Signing out leaves no layout alive.
        QTRY_COMPARE(layoutsAlive(), 0);
        shell_->storeSignIn(profile);
        shell_->app().get<AuthBloc>()->add(AppStarted{});
        QTRY_COMPARE(navigator->routeStack(), (QStringList{u"splash page"_s, u"dashboar"_s}));
        // One layout, and one load of the roles per sign-in.
        QTRY_COMPARE(shell_->count(u"GET /api/auth/pos"_s), round);
        // One layout and no login screen after each sign-in.
        QTRY_COMPARE(layoutsAlive(), 1);
        QTRY_COMPARE(navigator->findChildren<LoginScreen*>().size(), 0);
    }
    QTest::qWait(300);
    // After a pause still four: no late extra load.
    QCOMPARE(shell_->count(u"GET /api/auth/pos"_s), 4);
}

// Creates the application and runs every private slot, with init before and cleanup after each,
// and each data-driven slot once per row.
QTEST_MAIN(MainLayoutTest)
#include "main_layout_test.moc"
