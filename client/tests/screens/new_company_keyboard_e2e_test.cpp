// A new company kept by the keyboard alone, against the real kez_server: the
// sign-up, its first book, two account groups, accounts at four levels, a
// voucher of three lines typed and certified, its print, and the balance
// sheet that follows. Every step is a key event on the widget a user would
// be on (typed text, Space on a button, the arrows and Enter in the side menu,
// a picker and a drop-down); nothing is asked of a search or a repository.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include "app_navigator.h"
#include "blocs/account/account_bloc.h"
#include "blocs/account/account_form.h"
#include "blocs/account/account_texts.h"
#include "blocs/account_fiscal_year/account_fiscal_year_form.h"
#include "blocs/account_group/account_group_bloc.h"
#include "blocs/account_group/account_group_form.h"
#include "blocs/accounting_balance/accounting_balance_screen.h"
#include "blocs/accounting_voucher/accounting_row_edit_table.h"
#include "blocs/accounting_voucher/accounting_voucher_bloc.h"
#include "blocs/accounting_voucher/accounting_voucher_form.h"
#include "blocs/accounting_voucher/accounting_voucher_texts.h"
#include "blocs/auth/login_screen.h"
#include "blocs/session/session_cubit.h"
#include "components/search/kezsearch_controller.h"
#include "components/search/kezsearch_screen.h"
#include "components/widgets/custom_button.h"
#include "components/widgets/form_texts.h"
#include "components/widgets/form_toolbar.h"
#include "components/widgets/labele_attached_textbox.h"
#include "components/widgets/labeled_dropdown.h"
#include "components/widgets/labeled_textbox.h"
#include "components/widgets/persian_confirm_dialog.h"
#include "components/widgets/persian_date_controller.h"
#include "demo_sign_in.h"
#include "kez_server_process.h"
#include "opened_files.h"
#include "report_readback.h"
#include "reports/report_texts.h"
#include "repository/extension_methods.h"
#include "screens/main_layout.h"
#include "screens/shell_texts.h"
#include "screens/side_menu.h"
#include "shell_fixture.h"
#include "typing.h"

using namespace Qt::StringLiterals;

namespace {

// Turns the char16_t text constants the screens use into QString, so labels can be matched
// exactly.
QString t(const char16_t* text) {
    return QString::fromUtf16(text);
}

// Every keystroke goes to whatever widget has focus, just as a user's keys would.
QWidget* focused() {
    return QApplication::focusWidget();
}

// The editor of a labelled box, one line or several.
QWidget* editorOf(LabeledTextBox* box) {
    // Typed keys must reach the inner editor, not the labelled box around it.
    return box->lineEdit() ? static_cast<QWidget*>(box->lineEdit()) : box->textEdit();
}

// Space on a button, as a keyboard presses it.
void press(QAbstractButton* button) {
    // A disabled button gets no key events, so a silent no-op would hide a step that never ran. A
    // failure here returns from this helper only; callers that go on check
    // `QTest::currentTestFailed`.
    QVERIFY(button);
    QVERIFY(button->isEnabled());
    QTest::keyClick(button, Qt::Key_Space);
}

// Null while no screen is on top or while the layout shows anything but content, so waiting on it
// also waits for a screen to finish loading.
MainLayout* layoutOnTop(AppNavigator& navigator) {
    QWidget* screen = navigator.currentScreen();
    auto* layout = screen ? screen->findChild<MainLayout*>() : nullptr;
    return layout && layout->showing() == MainLayout::Showing::content ? layout : nullptr;
}

// The menu button, Home, then Down to the entry's row (Enter opens a closed
// group on the way), and Enter.
bool openFromMenu(AppNavigator& navigator, const QStringList& path, const QString& route) {
    // Walks the menu with the keyboard only. It returns false on any timeout or missing label
    // instead of asserting, so the caller's QVERIFY fails.
    MainLayout* layout = nullptr;
    if (!QTest::qWaitFor([&] { return (layout = layoutOnTop(navigator)) != nullptr; }, 15000)) return false;
    QTest::keyClick(layout->menuButton(), Qt::Key_Space);
    // The menu must both show and hold focus, because the keys below go to the focused widget.
    if (!QTest::qWaitFor([&] { return layout->sideMenu()->isVisible() && layout->sideMenu()->hasFocus(); },
                         5000))
        return false;
    QTreeWidget* tree = layout->sideMenu()->tree();
    // Home starts from the first row. Each label is then sought with up to 80 Down presses, so a
    // label missing from the menu stops the walk instead of looping forever.
    QTest::keyClick(focused(), Qt::Key_Home);
    for (const QString& label : path) {
        for (int presses = 0; presses < 80 && tree->currentItem()->text(0) != label; ++presses)
            QTest::keyClick(focused(), Qt::Key_Down);
        if (tree->currentItem()->text(0) != label) {
            qWarning() << "menu stopped at" << tree->currentItem()->text(0) << "looking for" << label;
            return false;
        }
        // Enter expands a closed group only for labels before the last. Enter on the last label,
        // below, opens the entry.
        if (label != path.last() && !tree->currentItem()->isExpanded())
            QTest::keyClick(focused(), Qt::Key_Return);
    }
    // The QPointer becomes null once the old layout is destroyed. The wait needs that, plus a new
    // layout showing content, plus the expected route.
    const QPointer<MainLayout> before(layout);
    QTest::keyClick(focused(), Qt::Key_Return);
    if (!QTest::qWaitFor(
            [&] { return !before && layoutOnTop(navigator) && navigator.currentRoute() == route; }, 15000)) {
        qWarning() << "route" << navigator.currentRoute() << bool(before) << bool(layoutOnTop(navigator));
        return false;
    }
    // The new screen's first load starts from a zero timer once it shows.
    QCoreApplication::processEvents();
    return true;
}

// Opens a picker's type-ahead with Space, types `text` and takes the row that
// shows `shown` with the arrows and Enter.
void pick(KEZSearch* field, const QString& text, const QString& shown) {
    press(field->filterButton());
    QTRY_VERIFY(field->typeAheadEdit()->isVisible());
    typeText(field->typeAheadEdit(), text);
    QListWidget* list = field->suggestionList();
    int row = -1;
    QTRY_VERIFY2_WITH_TIMEOUT(
        [&] {
            // Rows are read only while the list is visible, so stale suggestions from a closed
            // list never count.
            for (int i = 0; list->isVisible() && i < list->count(); ++i)
                if (list->item(i)->text().contains(shown)) row = i;
            return row >= 0;
        }(),
        qPrintable(u"no row shows "_s + shown), 10000);
    for (int i = 0; i <= row; ++i) QTest::keyClick(field->typeAheadEdit(), Qt::Key_Down);
    QCOMPARE(list->currentRow(), row);
    QTest::keyClick(field->typeAheadEdit(), Qt::Key_Return);
    QTRY_VERIFY(!list->isVisible());
}

// Space on the button of the confirmation on show that says `label`.
void confirm(const QString& label) {
    // Searches every widget for a visible confirmation dialog, then for a button with that text
    // inside it. If several match, the last one found is pressed.
    QPushButton* yes = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (QWidget* top : QApplication::allWidgets())
                if (auto* dialog = qobject_cast<PersianConfirmDialog*>(top); dialog && dialog->isVisible())
                    for (auto* button : dialog->findChildren<QPushButton*>())
                        if (button->text() == label) yes = button;
            return yes != nullptr;
        }(),
        10000);
    press(yes);
}

}  // namespace

class NewCompanyKeyboardE2eTest : public QObject {
    Q_OBJECT

private slots:
    // One slot covering a whole keyboard-only session against an empty server.
    void aNewCompanyIsKeptByTheKeyboardAlone();
};

void NewCompanyKeyboardE2eTest::aNewCompanyIsKeptByTheKeyboardAlone() {
    // Collects the paths the client asks to open, so the printed voucher can be read back below.
    OpenedFiles viewer;
    // No demo option, so the server starts without the demo company and the test's sign-up is the
    // first user.
    KezServerProcess server;
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    ShellFixture shell;
    QMainWindow window;
    AppNavigator* navigator = startClient(shell, server, window);
    QVERIFY(navigator);
    // Key events reach the focus widget only while the window is active.
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // Signed up, the company registered, signed in.
    auto* login = qobject_cast<LoginScreen*>(navigator->currentScreen());
    QVERIFY(login);
    press(login->signUpLink());
    QTRY_COMPARE(login->form(), LoginScreen::Form::signUp);
    typeText(editorOf(login->signUpFirstName()), u"مریم"_s);
    typeText(editorOf(login->signUpLastName()), u"کریمی"_s);
    typeText(editorOf(login->signUpMobile()), u"09121112233"_s);
    typeText(editorOf(login->signUpUserName()), u"keys"_s);
    typeText(editorOf(login->signUpPassword()), u"key word"_s);
    typeText(editorOf(login->signUpPasswordRepeat()), u"key word"_s);
    press(login->signUpButton());
    QTRY_COMPARE_WITH_TIMEOUT(login->form(), LoginScreen::Form::tenant, 10000);
    typeText(editorOf(login->tenantFirst()), u"فروشگاه کلید"_s);
    typeText(editorOf(login->tenantSecond()), u"مریم کریمی"_s);
    typeText(editorOf(login->tenantPhone()), u"0213334444"_s);
    // Registering the company replaces the login screen. The QPointer shows when the old one is
    // gone, and the new one is then read from the navigator.
    const QPointer<LoginScreen> registering(login);
    press(login->tenantButton());
    QTRY_VERIFY_WITH_TIMEOUT(!registering, 10000);
    login = qobject_cast<LoginScreen*>(navigator->currentScreen());
    QVERIFY(login);
    QTRY_VERIFY(login->savedLoginIsLoaded());
    typeText(editorOf(login->signInUserName()), u"keys"_s);
    typeText(editorOf(login->signInPassword()), u"key word"_s);
    press(login->signInButton());

    // The first book, as the book form prepares it.
    QTRY_COMPARE_WITH_TIMEOUT(navigator->currentRoute(), MainLayout::fiscalYearRoute, 15000);
    auto* books = navigator->currentScreen()->findChild<AccountFiscalYearFormScreen*>();
    QVERIFY(books);
    QTRY_VERIFY_WITH_TIMEOUT(
        books->toolbar()->button(t(FormTexts::save)) && !books->nameBox()->text().isEmpty(), 10000);
    press(books->toolbar()->button(t(FormTexts::save)));
    const auto session = shell.app().get<SessionCubit>();
    QTRY_VERIFY_WITH_TIMEOUT(session->state().year, 15000);

    // Two groups: current assets and equity.
    QVERIFY(openFromMenu(*navigator, {t(ShellTexts::accountCodeGroup)}, u"accounting_code_group"_s));
    auto* groupForm = navigator->currentScreen()->findChild<AccountGroupFormScreen*>();
    QVERIFY(groupForm);
    const auto groups = shell.app().get<AccountGroupBloc>();
    // Types the name, presses the first parent button and the child button at `childButton`, and
    // checks the type text it shows. It then waits for the name to clear, meaning stored, or for
    // an error.
    const auto storeGroup = [&](const QString& name, int childButton, const QString& type) {
        QTRY_VERIFY_WITH_TIMEOUT(groupForm->toolbar()->button(t(FormTexts::save)) &&
                                     !groups->state().isLoading && groups->state().data,
                                 10000);
        typeText(editorOf(groupForm->nameBox()), name);
        press(groupForm->parentButtons().at(0));
        QTRY_VERIFY(groupForm->childButtons().size() > childButton);
        press(groupForm->childButtons().at(childButton));
        QTRY_COMPARE(groupForm->entityTypeText(), type);
        press(groupForm->toolbar()->button(t(FormTexts::save)));
        // Stored, the form is clean for the next group.
        QTRY_VERIFY_WITH_TIMEOUT(
            !groups->state().isLoading &&
                (groupForm->nameBox()->text().isEmpty() || groups->state().messageType == MessageType::error),
            10000);
        QVERIFY2(groups->state().messageType != MessageType::error, qPrintable(groups->state().message));
        QCOMPARE(groups->state().showState, FormShowState::insert);
    };
    storeGroup(u"دارایی های جاری"_s, 0, u"11"_s);
    // A QVERIFY inside the lambda returns only from the lambda, so the test stops here if that
    // step failed.
    if (QTest::currentTestFailed()) return;
    storeGroup(u"حقوق مالکانه"_s, 5, u"17"_s);
    if (QTest::currentTestFailed()) return;

    // Accounts at four levels under the assets, and the capital on its own.
    QVERIFY(openFromMenu(*navigator, {t(ShellTexts::accountCode)}, u"accounting_code"_s));
    auto* form = navigator->currentScreen()->findChild<AccountFormScreen*>();
    QVERIFY(form);
    const auto accounts = shell.app().get<AccountBloc>();
    QTRY_VERIFY_WITH_TIMEOUT(form->toolbar()->button(t(FormTexts::save)) && !accounts->state().isLoading,
                             15000);
    // Moves the level box with the arrow keys until its index is `level - 1`, since index 0 is
    // level 1, then checks the shown text and the form's own index.
    const auto chooseLevel = [&](int level) {
        QComboBox* levels = form->levelBox()->comboBox();
        while (levels->currentIndex() < level - 1) QTest::keyClick(levels, Qt::Key_Down);
        while (levels->currentIndex() > level - 1) QTest::keyClick(levels, Qt::Key_Up);
        QCOMPARE(form->levelBox()->text(), QString::number(level));
        QTRY_COMPARE(form->levelIndex(), level - 1);
    };
    // A level-1 account is placed under a group and deeper levels under a parent account, each
    // found by name. `code` is only this level's segment.
    const auto storeAccount = [&](int level, const QString& under, const QString& code, const QString& name) {
        chooseLevel(level);
        if (level == 1)
            pick(form->groupSearch(), under, under);
        else
            pick(form->parentSearch(), under, under);
        if (QTest::currentTestFailed()) return;
        typeText(form->codeBox()->lineEdit(), code);
        typeText(editorOf(form->nameBox()), name);
        press(form->toolbar()->button(t(FormTexts::save)));
        QTRY_VERIFY_WITH_TIMEOUT(
            !accounts->state().isLoading && accounts->state().showState == FormShowState::insert &&
                (form->nameBox()->text().isEmpty() || accounts->state().messageType == MessageType::error),
            10000);
        QVERIFY2(accounts->state().messageType != MessageType::error, qPrintable(accounts->state().message));
    };
    struct Account {
        int level;
        QString under;  // the group of a level-1 account, else the parent's name
        QString code;
        QString name;
    };
    // The segments join down the tree. For example, 1 + 01 + 001 + 0001 gives 1010010001, the full
    // code the voucher types below.
    const QList<Account> chart{
        {1, u"دارایی های جاری"_s, u"1"_s, u"کل دارایی"_s},   {2, u"کل دارایی"_s, u"01"_s, u"معین نقد"_s},
        {3, u"معین نقد"_s, u"001"_s, u"تفصیل بانک"_s},       {4, u"تفصیل بانک"_s, u"0001"_s, u"حساب جاری"_s},
        {4, u"تفصیل بانک"_s, u"0002"_s, u"حساب پس انداز"_s}, {1, u"حقوق مالکانه"_s, u"3"_s, u"سرمایه"_s}};
    for (const Account& a : chart) {
        storeAccount(a.level, a.under, a.code, a.name);
        if (QTest::currentTestFailed()) return;
    }

    // A voucher of three lines, typed in the line table: four Enters a line.
    QVERIFY(openFromMenu(*navigator, {t(ShellTexts::voucher)}, u"accounting_voucher"_s));
    auto* voucherForm = navigator->currentScreen()->findChild<AccountingVoucherFormScreen*>();
    QVERIFY(voucherForm);
    const auto vouchers = shell.app().get<AccountingVoucherBloc>();
    AccountingRowEditTable* table = voucherForm->lineTable();
    // The voucher bloc, the toolbar and the line table can each be busy, and typing into any of
    // them then would be lost.
    const auto idle = [&] {
        return QTest::qWaitFor(
            [&] {
                return !vouchers->state().isLoading && !voucherForm->toolbar()->isLoading() &&
                       !table->isBusy();
            },
            15000);
    };
    QVERIFY(idle());
    QCOMPARE(vouchers->state().showState, FormShowState::insert);
    QVERIFY(!voucherForm->dateController()->text().isEmpty());
    typeText(voucherForm->descriptionBox()->textEdit(), u"سرمایه گذاری نخست"_s);
    // Saving the header first creates the voucher. The form then moves to update mode and shows
    // the line table.
    press(voucherForm->toolbar()->button(t(VoucherTexts::save)));
    QTRY_VERIFY_WITH_TIMEOUT(vouchers->state().showState == FormShowState::update && table->isVisible(),
                             15000);
    QVERIFY(idle());
    struct Line {
        QString code;
        qint64 debit;
        qint64 credit;
        QString description;
    };
    // The debits total 1,000,000 and the credits 600,000 + 400,000, so the voucher balances.
    const QList<Line> lines{{u"1010010001"_s, 1'000'000, 0, u"واریز"_s},
                            {u"1010010002"_s, 0, 600'000, u"برداشت"_s},
                            {u"3"_s, 0, 400'000, u"آورده"_s}};
    // Each line goes code, description, debit and credit, with Enter after each; an amount of zero
    // is left untyped. The last Enter commits the line, so the wait is for one more row or for a
    // notice.
    for (const Line& line : lines) {
        QTRY_VERIFY_WITH_TIMEOUT(table->codeInput() && focused() == table->codeInput()->lineEdit(), 10000);
        typeText(focused(), line.code);
        QTest::keyClick(focused(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(focused() == table->descriptionInput(), 10000);
        typeText(focused(), line.description);
        QTest::keyClick(focused(), Qt::Key_Return);
        if (line.debit) typeText(focused(), QString::number(line.debit));
        QTest::keyClick(focused(), Qt::Key_Return);
        if (line.credit) typeText(focused(), QString::number(line.credit));
        const int before = table->state().rowCount;
        QTest::keyClick(focused(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(table->state().rowCount == before + 1 || !table->notice()->text().isEmpty(),
                                 10000);
        QVERIFY2(table->notice()->text().isEmpty(), qPrintable(table->notice()->text()));
        QVERIFY(idle());
    }
    QCOMPARE(table->shownDebit(), 1'000'000);
    QCOMPARE(table->shownCredit(), 1'000'000);

    // Certified after the question, then printed.
    press(voucherForm->toolbar()->button(t(VoucherTexts::certified)));
    confirm(t(VoucherTexts::certifyConfirm));
    // A window manager gives the window back its activation once the question
    // is gone; the offscreen platform leaves that to us.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Certification is done once the voucher's data carries a certification time.
    QTRY_VERIFY_WITH_TIMEOUT(vouchers->state().data && vouchers->state().data->certainedDateTime, 15000);
    QVERIFY(idle());
    QTRY_VERIFY_WITH_TIMEOUT(voucherForm->toolbar()->button(t(VoucherTexts::print)), 10000);
    press(voucherForm->toolbar()->button(t(VoucherTexts::print)));
    // Printing opens the PDF through the collected paths; exactly one path must arrive within 60
    // s.
    QTRY_VERIFY_WITH_TIMEOUT(viewer.paths.size() == 1, 60000);
    const QString printed =
        ReportReadback::comparable(ReportReadback::pdfPages(viewer.paths.first()).join(u' '));
    // Every line's description must appear, and the debit-sum label must sit next to 1,000,000 in
    // the read-back text.
    for (const Line& line : lines) QVERIFY2(printed.contains(line.description), qPrintable(printed));
    QVERIFY2(
        printed.contains(ReportReadback::asRead(t(ReportTexts::sumDebitLabel) + toCommaSeparated(1'000'000))),
        qPrintable(printed));

    // The balance sheet: the bank's 400,000 beside the capital's.
    QVERIFY(openFromMenu(*navigator, {t(ShellTexts::statements), t(ShellTexts::balanceSheet)},
                         u"accounting_balance"_s));
    auto* balance = navigator->currentScreen()->findChild<AccountingBalanceScreen*>();
    QVERIFY(balance);
    QTRY_VERIFY_WITH_TIMEOUT(!balance->isShowingProgress() && balance->sheet().totalAssets() != 0, 15000);
    QVERIFY2(balance->failureText().isEmpty(), qPrintable(balance->failureText()));
    QCOMPARE(balance->sheet().totalAssets(), 400'000);
    QCOMPARE(balance->sheet().totalLiabilitiesAndEquity(), 400'000);
    // Gives pending events 300 ms before the server and shell are torn down.
    QTest::qWait(300);
}

// A hand-written main replaces `QTEST_MAIN`, so `XDG_DATA_HOME` points to a fresh temporary
// directory before the QApplication exists. The client's data location then starts empty on every
// run.
int main(int argc, char** argv) {
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    NewCompanyKeyboardE2eTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "new_company_keyboard_e2e_test.moc"
