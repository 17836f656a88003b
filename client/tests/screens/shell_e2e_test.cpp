// From start to the dashboard against the real kez_server, driving the real
// widgets: sign-up, tenant, sign-in, the book redirect and the first book,
// the dashboard, the restored choices, sign-out and the password change.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include "app_navigator.h"
#include "app_routes.h"
#include "auth_guard.h"
#include "await_task.h"
#include "blocs/account_fiscal_year/account_fiscal_year_form.h"
#include "blocs/account_fiscal_year/account_fiscal_year_texts.h"
#include "blocs/account_group/account_group_form.h"
#include "blocs/account_group/account_group_texts.h"
#include "blocs/auth/auth_bloc.h"
#include "blocs/auth/login_screen.h"
#include "blocs/session/session_cubit.h"
#include "components/search/kezsearch_modal.h"
#include "components/search/kezsearch_rows_model.h"
#include "components/search/kezsearch_screen.h"
#include "components/search/search_texts.h"
#include "components/widgets/app_snack.h"
#include "components/widgets/custom_button.h"
#include "components/widgets/form_texts.h"
#include "components/widgets/form_toolbar.h"
#include "components/widgets/labeled_dropdown.h"
#include "components/widgets/labeled_textbox.h"
#include "components/widgets/persian_confirm_dialog.h"
#include "components/widgets/persian_datetime_textbox.h"
#include "kez_server_process.h"
#include "repository/api_request.h"
#include "repository/repository_texts.h"
#include "screens/dashboard_screen.h"
#include "screens/main_layout.h"
#include "screens/role_selector.h"
#include "screens/security_data_dialog.h"
#include "screens/shell_texts.h"
#include "screens/side_menu.h"
#include "shell_fixture.h"

using namespace Qt::StringLiterals;

namespace {

QString t(const char16_t* text) {
    return QString::fromUtf16(text);
}

template <typename T>
T* top(AppNavigator& navigator) {
    return qobject_cast<T*>(navigator.currentScreen());
}

// The dashboard on top of the stack, once its layout shows its content.
DashboardScreen* dashboardOnTop(AppNavigator& navigator) {
    auto* guard = top<AuthGuard>(navigator);
    if (!guard) return nullptr;
    auto* dashboard = qobject_cast<DashboardScreen*>(guard->current());
    if (!dashboard || dashboard->mainLayout()->showing() != MainLayout::Showing::content) return nullptr;
    return dashboard;
}

void signIn(LoginScreen* screen, const QString& user, const QString& password) {
    // The form takes input once the remembered login is in.
    QTRY_VERIFY(screen->savedLoginIsLoaded());
    screen->signInUserName()->setText(user);
    screen->signInPassword()->setText(password);
    screen->signInButton()->click();
}

// Lets the layouts still loading (hidden ones under the top screen reload on
// every sign-in) finish before the server goes away.
void settle(AppNavigator& navigator) {
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const auto layouts = navigator.findChildren<MainLayout*>();
            return std::none_of(layouts.begin(), layouts.end(), [](MainLayout* layout) {
                return layout->showing() == MainLayout::Showing::loading;
            });
        }(),
        15000);
    QTest::qWait(500);
}

// Signs up `user` (password "pass word"), registers a company and returns
// in `opened` the login screen the splash page opens after it.
void registerCompany(AppNavigator& navigator, const QString& user, LoginScreen*& opened) {
    AppNavigator* nav = &navigator;
    QTRY_COMPARE_WITH_TIMEOUT(nav->currentRoute(), u"login page"_s, 10000);
    LoginScreen* login = top<LoginScreen>(*nav);
    QVERIFY(login);
    login->signUpLink()->click();
    QTRY_COMPARE(login->form(), LoginScreen::Form::signUp);
    login->signUpFirstName()->setText(u"سارا"_s);
    login->signUpLastName()->setText(u"احمدی"_s);
    login->signUpSex()->setText(u"0"_s);
    login->signUpMobile()->setText(u"09120000000"_s);
    login->signUpUserName()->setText(user);
    login->signUpPassword()->setText(u"pass word"_s);
    login->signUpPasswordRepeat()->setText(u"pass word"_s);
    login->signUpButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(login->form(), LoginScreen::Form::tenant, 10000);

    login->tenantFirst()->setText(u"آموزشگاه نمونه"_s);
    login->tenantSecond()->setText(u"سارا احمدی"_s);
    login->tenantPhone()->setText(u"0210000000"_s);
    const QPointer<LoginScreen> registering(login);
    login->tenantButton()->click();
    // Registered: the splash page opens a fresh login screen in place of the old.
    QTRY_VERIFY_WITH_TIMEOUT(!registering, 10000);
    QCOMPARE(nav->routeStack(), (QStringList{u"splash page"_s, u"login page"_s}));
    login = top<LoginScreen>(*nav);
    QCOMPARE(login->form(), LoginScreen::Form::signIn);
    opened = login;
}

// Every notice the window shows, in order, as it shows.
class NoticeRecorder : public QObject {
public:
    explicit NoticeRecorder(QWidget* window) : host_(SnackHost::of(window)) {
        timer_.setInterval(10);
        connect(&timer_, &QTimer::timeout, this, [this] {
            const QString text = host_ && host_->isShowing() ? host_->currentText() : QString();
            if (text != last_ && !text.isEmpty()) seen_.append({text, host_->currentColor()});
            last_ = text;
        });
        timer_.start();
    }
    QStringList texts() const {
        QStringList list;
        for (const auto& [text, colour] : seen_) list.append(text);
        return list;
    }
    const QList<QPair<QString, QColor>>& seen() const { return seen_; }

private:
    QPointer<SnackHost> host_;
    QTimer timer_;
    QString last_;
    QList<QPair<QString, QColor>> seen_;
};

}  // namespace

class ShellE2eTest : public QObject {
    Q_OBJECT

private slots:
    void newUserSignsUpRegistersTheTenantAndIsSentToTheBooks();
    void demoUserWorksSignsOutAndComesBack();
    void accountGroupsArePagedFilteredRefusedAndHandedBack();
};

void ShellE2eTest::newUserSignsUpRegistersTheTenantAndIsSentToTheBooks() {
    KezServerProcess server;
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    ShellFixture shell;
    ShellFixture::pointClientAt(server.baseUrl(), server.caCertificate());
    QMainWindow window;
    AppNavigator* navigator = shell.app().run();
    window.setCentralWidget(navigator);
    window.resize(1000, 760);
    window.show();

    LoginScreen* login = nullptr;
    registerCompany(*navigator, u"sara"_s, login);
    if (QTest::currentTestFailed()) return;
    signIn(login, u"sara"_s, u"pass word"_s);
    // No book yet: the dashboard gives way to the fiscal years, once.
    QTRY_COMPARE_WITH_TIMEOUT(navigator->currentRoute(), MainLayout::fiscalYearRoute, 15000);
    QTest::qWait(300);
    QCOMPARE(navigator->routeStack(), (QStringList{u"splash page"_s, MainLayout::fiscalYearRoute}));
    auto* frame = navigator->currentScreen()->findChild<MainLayout*>();
    QVERIFY(frame);
    QTRY_COMPARE_WITH_TIMEOUT(frame->showing(), MainLayout::Showing::content, 10000);
    auto* form = frame->findChild<AccountFiscalYearFormScreen*>();
    QVERIFY(form);
    NoticeRecorder notices(&window);
    // The server answers a template book: the form opens ready to insert it,
    // without a notice.
    QTRY_VERIFY_WITH_TIMEOUT(
        form->toolbar()->button(t(FormTexts::save)) && !form->nameBox()->text().isEmpty(), 10000);
    QCOMPARE(form->toolbar()->labels(), (QStringList{t(FormTexts::save), t(FormTexts::refresh)}));
    QCOMPARE(form->currentID(), 0);
    QVERIFY(!form->startField()->text().isEmpty());
    QTest::qWait(300);
    // (The sign-up's own hint may still be on show: only an error would be the form's.)
    for (const auto& [text, colour] : notices.seen())
        QVERIFY2(colour != AppSnack::colorOf(MessageType::error), qPrintable(text));
    const QString bookName = form->nameBox()->text();

    form->toolbar()->button(t(FormTexts::save))->click();
    QTRY_VERIFY_WITH_TIMEOUT(notices.texts().contains(t(FiscalYearTexts::inserted)), 10000);
    // The session reloads, and the role selector lists the stored book.
    const SessionState& session = shell.app().get<SessionCubit>()->state();
    QTRY_VERIFY_WITH_TIMEOUT(session.role && booksOfRole(session.role.get()).size() == 1, 10000);
    QCOMPARE(session.userData->fullName, u"سارا احمدی"_s);
    QTRY_COMPARE_WITH_TIMEOUT(frame->showing(), MainLayout::Showing::content, 10000);
    QDialog* selector = frame->openRoleSelector();
    auto* list = selector->findChild<QTreeWidget*>(u"roles"_s);
    QCOMPARE(list->topLevelItemCount(), 1);
    QCOMPARE(list->topLevelItem(0)->childCount(), 1);
    QCOMPARE(list->topLevelItem(0)->child(0)->text(0), bookName);
    const int bookId = booksOfRole(session.role.get()).first()->fiscalYearID;
    emit list->itemClicked(list->topLevelItem(0)->child(0), 0);
    QTRY_COMPARE(QSettings().value(MainLayout::lastBookKey).toInt(), bookId);
    QTRY_VERIFY(shell.app().get<SessionCubit>()->state().year);
    settle(*navigator);

    // The next run of the program opens in the same role and book.
    shell.restart();
    navigator = shell.app().run();
    window.setCentralWidget(navigator);
    QTRY_VERIFY_WITH_TIMEOUT(dashboardOnTop(*navigator) || top<LoginScreen>(*navigator), 15000);
    if (LoginScreen* again = top<LoginScreen>(*navigator)) signIn(again, u"sara"_s, u"pass word"_s);
    QTRY_VERIFY_WITH_TIMEOUT(dashboardOnTop(*navigator), 15000);
    const SessionState& restored = shell.app().get<SessionCubit>()->state();
    QVERIFY(restored.year);
    QCOMPARE(restored.year->fiscalYearID, bookId);
    QCOMPARE(restored.year->name, bookName);
    settle(*navigator);
}

void ShellE2eTest::demoUserWorksSignsOutAndComesBack() {
    KezServerProcess server(KezServerProcess::Options{.demo = true});
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    ShellFixture shell;
    ShellFixture::pointClientAt(server.baseUrl(), server.caCertificate());
    QMainWindow window;
    AppNavigator* navigator = shell.app().run();
    window.setCentralWidget(navigator);
    window.resize(1000, 760);
    window.show();

    QTRY_COMPARE_WITH_TIMEOUT(navigator->currentRoute(), u"login page"_s, 10000);
    signIn(top<LoginScreen>(*navigator), server.demoUser(), server.demoPassword());
    QTRY_VERIFY_WITH_TIMEOUT(dashboardOnTop(*navigator), 15000);
    DashboardScreen* dashboard = dashboardOnTop(*navigator);
    QTRY_VERIFY(dashboard->versionLine().size() > t(ShellTexts::version).size());
    const SessionState& session = shell.app().get<SessionCubit>()->state();
    QVERIFY(session.role && session.year);
    const QString position = session.role->positionName.value_or(QString());
    QVERIFY(!position.isEmpty());
    QCOMPARE(dashboard->positionLine(), t(ShellTexts::position) + position);
    QCOMPARE(dashboard->nameLine(), t(ShellTexts::fullName) + session.userData->fullName);
    QVERIFY(dashboard->mainLayout()->sideMenu()->labels().contains(t(ShellTexts::dashboard)));

    // Choose the role and book, then the dashboard from the menu.
    const int roleId = session.role->positionID;
    const int bookId = session.year->fiscalYearID;
    QDialog* selector = dashboard->mainLayout()->openRoleSelector();
    auto* list = selector->findChild<QTreeWidget*>(u"roles"_s);
    QVERIFY(list->topLevelItemCount() >= 1);
    emit list->itemClicked(list->topLevelItem(0)->child(0), 0);
    QTRY_COMPARE(QSettings().value(MainLayout::lastRoleKey).toInt(), roleId);
    QCOMPARE(QSettings().value(MainLayout::lastBookKey).toInt(), bookId);
    const auto menu = dashboard->mainLayout()->shownMenu();
    dashboard->mainLayout()->tapMenuEntry(menu.first());
    QCOMPARE(QSettings().value(MainLayout::lastMenuKey).toString(), u"dashboar"_s);
    QTRY_VERIFY_WITH_TIMEOUT(dashboardOnTop(*navigator) && dashboardOnTop(*navigator) != dashboard, 15000);
    dashboard = dashboardOnTop(*navigator);

    // Sign out from the user menu: the login screen comes on top.
    const QStringList before = navigator->routeStack();
    for (QAction* action : dashboard->mainLayout()->userMenuButton()->menu()->actions())
        if (action->objectName() == u"exit") action->trigger();
    QTRY_COMPARE(navigator->currentRoute(), u"login page"_s);
    QCOMPARE(navigator->routeStack(), (QStringList{u"splash page"_s, u"login page"_s}));
    QCOMPARE(before.size(), 2);
    QVERIFY(top<LoginScreen>(*navigator)->isVisible());

    // Signing in again restores the menu entry, role and book.
    signIn(top<LoginScreen>(*navigator), server.demoUser(), server.demoPassword());
    QTRY_VERIFY_WITH_TIMEOUT(dashboardOnTop(*navigator), 15000);
    dashboard = dashboardOnTop(*navigator);
    QCOMPARE(dashboard->mainLayout()->selectedMenuKey(), u"dashboar"_s);
    QCOMPARE(dashboard->mainLayout()->sideMenu()->highlighted(), QStringList{t(ShellTexts::dashboard)});
    QCOMPARE(shell.app().get<SessionCubit>()->state().role->positionID, roleId);
    QCOMPARE(shell.app().get<SessionCubit>()->state().year->fiscalYearID, bookId);

    // Change the password: signed out, and only the new one opens.
    SecurityDataDialog* security = dashboard->mainLayout()->openSecurityData();
    security->userName()->setText(server.demoUser());
    security->currentPassword()->setText(server.demoPassword());
    security->newPassword()->setText(u"a new secret"_s);
    security->repeat()->setText(u"a new secret"_s);
    security->saveButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(navigator->currentRoute(), u"login page"_s, 10000);
    LoginScreen* login = top<LoginScreen>(*navigator);
    signIn(login, server.demoUser(), server.demoPassword());
    QTRY_VERIFY_WITH_TIMEOUT(shell.app().get<AuthBloc>()->state().is<AuthFailure>(), 10000);
    signIn(login, server.demoUser(), u"a new secret"_s);
    QTRY_VERIFY_WITH_TIMEOUT(dashboardOnTop(*navigator), 15000);

    // Five more rounds of signing out and in: one screen of each kind stays,
    // and each sign-in loads the roles once.
    auto sessionCubit = shell.app().get<SessionCubit>();
    QObject counter;
    int loads = 0;
    sessionCubit->subscribe(&counter, [&loads](const SessionState&, const SessionState& next) {
        if (next.change == SessionChange::loading) ++loads;
    });
    for (int round = 1; round <= 5; ++round) {
        dashboardOnTop(*navigator)->mainLayout()->signOut();
        QTRY_VERIFY_WITH_TIMEOUT(top<LoginScreen>(*navigator), 10000);
        signIn(top<LoginScreen>(*navigator), server.demoUser(), u"a new secret"_s);
        QTRY_VERIFY_WITH_TIMEOUT(dashboardOnTop(*navigator), 15000);
        QCOMPARE(loads, round);
    }
    QCOMPARE(navigator->routeStack(), (QStringList{u"splash page"_s, u"dashboar"_s}));
    QTRY_COMPARE(navigator->findChildren<MainLayout*>().size(), 1);
    QTRY_COMPARE(navigator->findChildren<LoginScreen*>().size(), 0);
    settle(*navigator);
}

void ShellE2eTest::accountGroupsArePagedFilteredRefusedAndHandedBack() {
    KezServerProcess server;
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    ShellFixture shell;
    ShellFixture::pointClientAt(server.baseUrl(), server.caCertificate());
    QMainWindow window;
    AppNavigator* navigator = shell.app().run();
    window.setCentralWidget(navigator);
    window.resize(1100, 800);
    window.show();
    LoginScreen* login = nullptr;
    registerCompany(*navigator, u"nima"_s, login);
    if (QTest::currentTestFailed()) return;
    signIn(login, u"nima"_s, u"pass word"_s);
    QTRY_COMPARE_WITH_TIMEOUT(navigator->currentRoute(), MainLayout::fiscalYearRoute, 15000);
    auto* books = navigator->currentScreen()->findChild<AccountFiscalYearFormScreen*>();
    QVERIFY(books);
    QTRY_VERIFY_WITH_TIMEOUT(
        books->toolbar()->button(t(FormTexts::save)) && !books->nameBox()->text().isEmpty(), 10000);
    // A double click stores one book.
    QPushButton* saveBook = books->toolbar()->button(t(FormTexts::save));
    saveBook->click();
    saveBook->click();
    auto session = shell.app().get<SessionCubit>();
    QTRY_VERIFY_WITH_TIMEOUT(session->state().role && booksOfRole(session->state().role.get()).size() == 1,
                             10000);
    settle(*navigator);
    QCOMPARE(booksOfRole(session->state().role.get()).size(), 1);
    const int tenantID = session->state().tenant()->tenantID;

    navigator->replace(u"accounting_code_group"_s);
    QTRY_VERIFY_WITH_TIMEOUT(navigator->currentScreen()->findChild<AccountGroupFormScreen*>(), 10000);
    auto* form = navigator->currentScreen()->findChild<AccountGroupFormScreen*>();
    auto groups = shell.app().get<AccountGroupBloc>();
    int inserted = 0;
    QObject counter;
    groups->subscribe(&counter, [&inserted](const auto&, const auto& next) {
        if (next.messageType == MessageType::success && next.message == t(AccountGroupTexts::inserted))
            ++inserted;
    });
    NoticeRecorder notices(&window);
    // No group yet: a fresh one to insert.
    QTRY_COMPARE_WITH_TIMEOUT(form->toolbar()->labels(),
                              (QStringList{t(FormTexts::save), t(FormTexts::refresh)}), 10000);
    // By keyboard: Space on a kind, then on one of its entries; the focus
    // stays on the chosen button although the buttons are drawn again.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    form->parentButtons().at(2)->setFocus();
    // On a busy machine the focus may land a moment later: Space is pressed once it is there.
    QTRY_VERIFY(form->parentButtons().at(2)->hasFocus());
    QTest::keyClick(form->parentButtons().at(2), Qt::Key_Space);
    QTRY_COMPARE(form->entityTypeText(), u"31"_s);
    QTRY_VERIFY(form->parentButtons().at(2)->hasFocus() && form->parentButtons().at(2)->isChecked());
    QVERIFY(form->childButtons().size() >= 2);
    form->childButtons().at(1)->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTRY_COMPARE(form->entityTypeText(), u"32"_s);
    QTRY_VERIFY(form->childButtons().at(1)->hasFocus() && form->childButtons().at(1)->isChecked());
    // 25 groups, the even ones income (31), the odd ones current assets (11).
    for (int i = 1; i <= 25; ++i) {
        QTRY_VERIFY(!groups->state().isLoading && form->toolbar()->button(t(FormTexts::save)));
        form->nameBox()->setText(u"گروه %1"_s.arg(i));
        form->parentButtons().at(i % 2 == 0 ? 2 : 0)->click();
        QTRY_COMPARE(form->entityTypeText(), i % 2 == 0 ? u"31"_s : u"11"_s);
        QCOMPARE(form->nameBox()->text(), u"گروه %1"_s.arg(i));  // choosing a kind keeps the typed name
        // Each save double-clicked: one group stored (the counts below say 25).
        QPushButton* save = form->toolbar()->button(t(FormTexts::save));
        save->click();
        save->click();
        QTRY_COMPARE_WITH_TIMEOUT(inserted, i, 10000);
    }
    QTRY_VERIFY(!groups->state().isLoading && groups->state().showState == FormShowState::insert);

    // A refused save keeps what was typed.
    const QString tooLong(401, u'x');
    form->nameBox()->setText(tooLong);
    form->descriptionBox()->setText(u"شرح"_s);
    form->parentButtons().at(1)->click();
    QTRY_COMPARE(form->entityTypeText(), u"21"_s);
    form->toolbar()->button(t(FormTexts::save))->click();
    QTRY_VERIFY_WITH_TIMEOUT(groups->state().messageType == MessageType::error && !groups->state().isLoading,
                             10000);
    QCOMPARE(form->nameBox()->text(), tooLong);
    QCOMPARE(form->descriptionBox()->text(), u"شرح"_s);
    QCOMPARE(inserted, 25);

    // The search: counts, three pages, row 25 on page 3.
    KEZSearchModal* modal = form->searchField()->openModal();
    const QString counts = t(SearchTexts::allCount) + u"25"_s + t(SearchTexts::filtered) + u"25"_s;
    QTRY_COMPARE_WITH_TIMEOUT(modal->countLabel()->text(), counts, 10000);
    QCOMPARE(modal->countLabel()->text(), QString::fromUtf16(u"تعداد کل: 25 - فیلتر شده: 25"));
    QTRY_COMPARE(modal->pageButtons().size(), 3);
    QCOMPARE(modal->pageButtons().at(2)->text(), u"3"_s);
    modal->pageButtons().at(2)->click();
    QTRY_COMPARE_WITH_TIMEOUT(modal->rows()->rowCount(), 5, 10000);
    QCOMPARE(modal->rows()->index(4, 0).data().toString(), u"25"_s);
    QCOMPARE(modal->rows()->index(4, 1).data().toString(), u"گروه 25"_s);

    // The kind filter lists exactly the groups stored with that kind.
    QComboBox* kinds = modal->filterBoxes().at(0);
    const int income = kinds->findData(31);
    QVERIFY(income > 0);
    kinds->setCurrentIndex(income);
    emit kinds->activated(income);
    QTRY_COMPARE_WITH_TIMEOUT(modal->countLabel()->text(),
                              t(SearchTexts::allCount) + u"25"_s + t(SearchTexts::filtered) + u"12"_s, 10000);
    QSet<QString> found;
    for (int page : {1, 2}) {
        if (page == 2) modal->pageButtons().at(1)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!session->state().isLoading &&
                                     shell.app().get<KEZSearchBloc>()->state().pageNumber == page &&
                                     !shell.app().get<KEZSearchBloc>()->state().loading,
                                 10000);
        for (const SearchRecord& record : shell.app().get<KEZSearchBloc>()->state().searchedItems) {
            const auto group = std::dynamic_pointer_cast<AccountingCodeGroup>(record);
            QVERIFY(group);
            QCOMPARE(group->entityType, 31);
            found.insert(group->accountGroupName);
        }
    }
    QSet<QString> even;
    for (int i = 2; i <= 24; i += 2) even.insert(u"گروه %1"_s.arg(i));
    QCOMPARE(found, even);

    // Picking a row shows that group.
    const QString picked = modal->rows()->index(0, 1).data().toString();
    modal->activateRow(0, 1);
    QTRY_COMPARE_WITH_TIMEOUT(form->nameBox()->text(), picked, 10000);
    QTRY_VERIFY(groups->state().showState == FormShowState::update && !groups->state().isLoading);
    QCOMPARE(form->entityTypeText(), u"31"_s);
    const int code = form->currentCode();
    QVERIFY(code > 0);
    // A stored group from the menu: its toolbar offers new, save, save as new, delete and reload.
    QCOMPARE(form->toolbar()->labels(),
             (QStringList{t(FormTexts::newRecord), t(FormTexts::save), t(FormTexts::saveNew),
                          t(FormTexts::remove), t(FormTexts::refresh)}));
    int updated = 0;
    groups->subscribe(&counter, [&updated](const auto&, const auto& next) {
        if (next.messageType == MessageType::success && next.message == t(AccountGroupTexts::updated))
            ++updated;
    });
    // "ذخیره" stores the change on the same group; no new group is made.
    form->nameBox()->setText(picked + u" ویرایش شده"_s);
    form->toolbar()->button(t(FormTexts::save))->click();
    QTRY_COMPARE_WITH_TIMEOUT(updated, 1, 10000);
    QTRY_VERIFY(!groups->state().isLoading);
    QCOMPARE(form->currentCode(), code);
    QCOMPARE(inserted, 25);
    const auto stored = awaitTask(shell.app().accountGroupRepository()->refresh(code, tenantID));
    QVERIFY(stored.obj);
    QCOMPARE(stored.obj->accountGroupName, picked + u" ویرایش شده"_s);
    // "بازیابی" drops what was typed and shows the group as stored.
    form->nameBox()->setText(u"تایپ شده و رها شده"_s);
    form->toolbar()->button(t(FormTexts::refresh))->click();
    QTRY_COMPARE_WITH_TIMEOUT(form->nameBox()->text(), picked + u" ویرایش شده"_s, 10000);
    QCOMPARE(form->currentCode(), code);
    // A confirmed delete removes it; the form goes on to another group.
    {
        form->toolbar()->button(t(FormTexts::remove))->click();
        QPushButton* yes = nullptr;
        QTRY_VERIFY([&] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<PersianConfirmDialog*>(widget); dialog && dialog->isVisible())
                    yes = dialog->findChild<QPushButton*>(u"confirm"_s);
            return yes != nullptr;
        }());
        yes->click();
        QTRY_VERIFY_WITH_TIMEOUT(form->currentCode() != code && !groups->state().isLoading, 10000);
        QVERIFY(groups->state().messageType != MessageType::error);
        // The server no longer knows the code.
        int status = 0;
        try {
            awaitTask(shell.app().accountGroupRepository()->refresh(code, tenantID));
        } catch (const ApiFailure& failure) {
            status = failure.statusCode();
        }
        QCOMPARE(status, 404);
    }
    // The group shown next is the one whose refused delete follows.
    const int next = form->currentCode();
    QVERIFY(next > 0);

    // A refused delete shows the server's own message.
    awaitTask(shell.app().accountGroupRepository()->deleteGroup(next, tenantID));  // gone meanwhile
    QString serverMessage;
    try {
        awaitTask(shell.app().accountGroupRepository()->deleteGroup(next, tenantID));
    } catch (const std::exception& failure) {
        serverMessage = QString::fromUtf8(failure.what());
    }
    QVERIFY(!serverMessage.isEmpty());
    QVERIFY(serverMessage != QString::fromUtf16(RepositoryTexts::accountGroupNotFound));
    form->toolbar()->button(t(FormTexts::remove))->click();
    QPushButton* confirm = nullptr;
    QTRY_VERIFY([&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<PersianConfirmDialog*>(widget); dialog && dialog->isVisible())
                confirm = dialog->findChild<QPushButton*>(u"confirm"_s);
        return confirm != nullptr;
    }());
    confirm->click();
    // (The 25 notices of the inserts are still queued ahead of it.)
    QTRY_VERIFY_WITH_TIMEOUT(SnackHost::of(form)->queuedTexts().contains(serverMessage), 10000);
    QVERIFY(!SnackHost::of(form)->queuedTexts().contains(t(FiscalYearTexts::deleted)));
    QCOMPARE(groups->state().messageType, MessageType::error);
    QCOMPARE(groups->state().message, serverMessage);

    // Opened from another form, the group form hands the new group back and closes.
    std::shared_ptr<const AccountingCodeGroup> handed;
    QPointer<QWidget> other = accountGroupFormForOtherForm(
        shell.app(),
        [&handed](std::shared_ptr<const AccountingCodeGroup> group) { handed = std::move(group); });
    other->show();
    auto* pushed = qobject_cast<AccountGroupFormScreen*>(other.data());
    QVERIFY(pushed);
    QTRY_COMPARE_WITH_TIMEOUT(pushed->toolbar()->labels(),
                              (QStringList{t(FormTexts::save), t(FormTexts::cancel)}), 10000);
    pushed->nameBox()->setText(u"گروه/تازه"_s);
    pushed->parentButtons().at(1)->click();
    QTRY_COMPARE(pushed->entityTypeText(), u"21"_s);
    pushed->toolbar()->button(t(FormTexts::save))->click();
    QTRY_VERIFY_WITH_TIMEOUT(handed, 10000);
    QVERIFY(handed->code > 0);
    QCOMPARE(handed->accountGroupName, u"گروه/تازه"_s);
    QCOMPARE(handed->entityType, 21);
    QTRY_VERIFY(!other);

    // The text reaches the server as typed: a "/" stays part of it, and
    // Persian digits find ASCII ones.
    modal = form->searchField()->openModal();
    kinds = modal->filterBoxes().at(0);
    kinds->setCurrentIndex(0);
    emit kinds->activated(0);  // every kind again
    const auto search = shell.app().get<KEZSearchBloc>();
    for (const auto& [typed, expected] :
         QList<std::pair<QString, QString>>{{u"گروه/تازه"_s, u"گروه/تازه"_s}, {u"گروه ۲۳"_s, u"گروه 23"_s}}) {
        modal->queryEdit()->setText(typed);
        QTRY_VERIFY_WITH_TIMEOUT(search->state().query == typed && !search->state().loading, 10000);
        QVERIFY2(search->state().message.isEmpty(), qPrintable(search->state().message));
        QCOMPARE(search->state().filteredCount, 1);
        QTRY_COMPARE(modal->rows()->index(0, 1).data().toString(), expected);
    }
    modal->close();
    settle(*navigator);
}

QTEST_MAIN(ShellE2eTest)
#include "shell_e2e_test.moc"
