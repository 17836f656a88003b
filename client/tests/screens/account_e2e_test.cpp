// The chart of accounts against the real kez_server, driving the real form
// and tree: a group made from the account form, three levels stored under
// each other, a refused duplicate, and the tree loading each level once.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "app_navigator.h"
#include "app_routes.h"
#include "await_task.h"
#include "blocs/account/account_form.h"
#include "blocs/account/account_texts.h"
#include "blocs/account_fiscal_year/account_fiscal_year_form.h"
#include "blocs/account_group/account_group_form.h"
#include "blocs/auth/login_screen.h"
#include "blocs/brows_accounts_tree/brows_accounts_tree_screen.h"
#include "blocs/session/session_cubit.h"
#include "components/search/kezsearch_controller.h"
#include "components/search/kezsearch_screen.h"
#include "components/widgets/custom_button.h"
#include "components/widgets/form_texts.h"
#include "components/widgets/form_toolbar.h"
#include "components/widgets/labele_attached_textbox.h"
#include "components/widgets/labeled_dropdown.h"
#include "components/widgets/labeled_textbox.h"
#include "kez_server_process.h"
#include "screens/main_layout.h"
#include "shell_fixture.h"

using namespace Qt::StringLiterals;

namespace {

// Turns the UTF-16 text constants, such as FormTexts::save, into QString for toolbar button
// lookups and label lists.
QString t(const char16_t* text) {
    return QString::fromUtf16(text);
}

// Finds a visible widget of type T that is either a top-level window itself or a child of one.
// Dialogs opened outside the navigator are found this way. It returns nullptr until one is shown,
// so it can be polled inside QTRY.
template <typename T>
T* topLevel() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<T*>(widget); found && found->isVisible()) return found;
        if (auto* found = widget->findChild<T*>(); found && found->isVisible()) return found;
    }
    return nullptr;
}

// Levels are 1-based and combo indexes 0-based, so level 2 is index 1. In Qt, setCurrentIndex does
// not emit activated, so the signal is emitted by hand for the form to react as to a user's
// choice.
void chooseLevel(AccountFormScreen* form, int level) {
    form->levelBox()->comboBox()->setCurrentIndex(level - 1);
    emit form->levelBox()->comboBox()->activated(level - 1);
}

}  // namespace

class AccountE2eTest : public QObject {
    Q_OBJECT

private slots:
    void chartIsBuiltFromTheFormAndBrowsedInTheTree();
};

void AccountE2eTest::chartIsBuiltFromTheFormAndBrowsedInTheTree() {
    // Starts a real server process and stops the test with its error text if it did not start.
    KezServerProcess server;
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    ShellFixture shell;
    // Points the client at the server before run() builds the app.
    ShellFixture::pointClientAt(server.baseUrl(), server.caCertificate());
    QMainWindow window;
    AppNavigator* navigator = shell.app().run();
    window.setCentralWidget(navigator);
    window.resize(1100, 800);
    window.show();

    // A company with its first book.
    QTRY_COMPARE_WITH_TIMEOUT(navigator->currentRoute(), u"login page"_s, 10000);
    auto* login = qobject_cast<LoginScreen*>(navigator->currentScreen());
    QVERIFY(login);
    // Sign-up first, then the tenant form, then a fresh login screen for signing in.
    login->signUpLink()->click();
    login->signUpFirstName()->setText(u"سارا"_s);
    login->signUpLastName()->setText(u"احمدی"_s);
    login->signUpSex()->setText(u"0"_s);
    login->signUpMobile()->setText(u"09120000000"_s);
    login->signUpUserName()->setText(u"chart"_s);
    login->signUpPassword()->setText(u"pass word"_s);
    login->signUpPasswordRepeat()->setText(u"pass word"_s);
    login->signUpButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(login->form(), LoginScreen::Form::tenant, 10000);
    login->tenantFirst()->setText(u"بازرگانی نمونه"_s);
    login->tenantSecond()->setText(u"سارا احمدی"_s);
    login->tenantPhone()->setText(u"0210000000"_s);
    // The QPointer goes null when the screen is deleted. That marks registration as finished and
    // the login screen as replaced.
    const QPointer<LoginScreen> registering(login);
    login->tenantButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!registering, 10000);
    login = qobject_cast<LoginScreen*>(navigator->currentScreen());
    QVERIFY(login);
    // Waits for the saved login to finish loading before typing the credentials.
    QTRY_VERIFY(login->savedLoginIsLoaded());
    login->signInUserName()->setText(u"chart"_s);
    login->signInPassword()->setText(u"pass word"_s);
    login->signInButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(navigator->currentRoute(), MainLayout::fiscalYearRoute, 15000);
    auto* books = navigator->currentScreen()->findChild<AccountFiscalYearFormScreen*>();
    QVERIFY(books);
    // The fiscal-year form must show its save button and a pre-filled name before the first book
    // is saved.
    QTRY_VERIFY_WITH_TIMEOUT(
        books->toolbar()->button(t(FormTexts::save)) && !books->nameBox()->text().isEmpty(), 10000);
    books->toolbar()->button(t(FormTexts::save))->click();
    auto session = shell.app().get<SessionCubit>();
    // A year in the session state marks the book as opened. The tenant ID is kept for the search
    // filter below.
    QTRY_VERIFY_WITH_TIMEOUT(session->state().year, 15000);
    const int tenantID = session->state().tenant()->tenantID;

    navigator->replace(u"accounting_code"_s);
    QTRY_VERIFY_WITH_TIMEOUT(navigator->currentScreen()->findChild<AccountFormScreen*>(), 10000);
    auto* form = navigator->currentScreen()->findChild<AccountFormScreen*>();
    const auto accounts = shell.app().get<AccountBloc>();
    const QStringList insertBar{t(FormTexts::save), t(FormTexts::refresh), t(AccountTexts::tree)};
    // Save, refresh and tree are the insert-mode toolbar of an empty account form.
    QTRY_COMPARE_WITH_TIMEOUT(form->toolbar()->labels(), insertBar, 15000);

    // "+" on the group field: the group form, and its new group back in the field.
    form->groupSearch()->addButton()->click();
    AccountGroupFormScreen* groupForm = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((groupForm = topLevel<AccountGroupFormScreen>()) != nullptr, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(groupForm->toolbar()->labels(),
                              (QStringList{t(FormTexts::save), t(FormTexts::cancel)}), 10000);
    groupForm->nameBox()->setText(u"دارایی جاری"_s);
    groupForm->parentButtons().at(0)->click();
    // Choosing the first parent button sets the entity type text to "11".
    QTRY_COMPARE(groupForm->entityTypeText(), u"11"_s);
    groupForm->toolbar()->button(t(FormTexts::save))->click();
    // The saved group comes back as the single selected item of the account form's group field.
    QTRY_COMPARE_WITH_TIMEOUT(form->groupSelection()->selectedItems().size(), 1, 10000);

    // "کل" 1, "معین" 01 under it, "تفصیل" 005 under that.
    const auto pickParent = [&](const QString& parentCode) {
        const auto found = awaitTask(shell.app().searchData()->getSearchData(
            parentCode, 1, u"accountingCode"_s,
            {{u"acountType"_s, form->levelIndex()}, {u"tenantID"_s, tenantID}}));
        QVERIFY(!found.results.isEmpty());
        form->parentSelection()->setSelectedItems({found.results.first()});
        form->parentSearch()->reportPick(found.results.first());
    };
    // Waits until the bloc is idle and back in insert mode. Then either the name was cleared on
    // success, or an error message is set, so a failed save does not wait out the timeout.
    const auto save = [&](const QString& code, const QString& name) {
        form->codeBox()->lineEdit()->setText(code);
        form->nameBox()->setText(name);
        form->toolbar()->button(t(FormTexts::save))->click();
        QTRY_VERIFY_WITH_TIMEOUT(
            !accounts->state().isLoading && accounts->state().showState == FormShowState::insert &&
                (form->nameBox()->text().isEmpty() || accounts->state().messageType == MessageType::error),
            10000);
    };
    save(u"1"_s, u"A"_s);
    QVERIFY2(accounts->state().messageType != MessageType::error, qPrintable(accounts->state().message));
    chooseLevel(form, 2);
    pickParent(u"1"_s);
    form->codeBox()->lineEdit()->setText(u"01"_s);
    // The attached text joins the picked parent's code with the typed code while typing.
    QVERIFY(form->codeBox()->attachedText().contains(u"1/01"_s));  // composed while typing
    save(u"01"_s, u"B"_s);
    QVERIFY2(accounts->state().messageType != MessageType::error, qPrintable(accounts->state().message));
    chooseLevel(form, 3);
    pickParent(u"01"_s);
    form->codeBox()->lineEdit()->setText(u"005"_s);
    QVERIFY(form->codeBox()->attachedText().contains(u"1/01/005"_s));
    save(u"005"_s, u"C"_s);
    QVERIFY2(accounts->state().messageType != MessageType::error, qPrintable(accounts->state().message));

    // The same code under the same parent is refused, the typed inputs kept.
    pickParent(u"01"_s);
    form->descriptionBox()->setText(u"دوباره"_s);
    form->codeBox()->lineEdit()->setText(u"005"_s);
    form->nameBox()->setText(u"C2"_s);
    form->toolbar()->button(t(FormTexts::save))->click();
    QTRY_VERIFY_WITH_TIMEOUT(
        !accounts->state().isLoading && accounts->state().messageType == MessageType::error, 10000);
    QVERIFY(!accounts->state().message.isEmpty());
    // After the refusal, the typed code, name, description and parent pick all stay in the form.
    QCOMPARE(form->codeBox()->text(), u"005"_s);
    QCOMPARE(form->nameBox()->text(), u"C2"_s);
    QCOMPARE(form->descriptionBox()->text(), u"دوباره"_s);
    QCOMPARE(form->parentSelection()->selectedItems().size(), 1);

    // The tree: group, 1, 01, 005 each opened; a double click loads 005 into the form.
    form->toolbar()->button(t(AccountTexts::tree))->click();
    AccountTreeDialog* dialog = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((dialog = topLevel<AccountTreeDialog>()) != nullptr, 10000);
    AccountsLazyTree* tree = dialog->tree();
    QTRY_VERIFY_WITH_TIMEOUT(!tree->isLoading(), 10000);
    QVERIFY2(tree->failure().isEmpty(), qPrintable(tree->failure()));
    // The single root is the group made above. The three accounts hang beneath it.
    QCOMPARE(tree->rootTiles().size(), 1);
    LazyAccountTile* tile = tree->rootTiles().first();
    // Each tap expands the current tile, which must then have exactly one child with the next
    // code. Starting from the group, the children are 1, 01 and 005.
    for (const QString& code : {u"1"_s, u"01"_s, u"005"_s}) {
        tile->tap();
        QTRY_VERIFY_WITH_TIMEOUT(tile->isExpanded() || !tile->failure().isEmpty(), 10000);
        QVERIFY2(tile->failure().isEmpty(), qPrintable(tile->failure()));
        QCOMPARE(tile->childTiles().size(), 1);
        tile = tile->childTiles().first();
        QCOMPARE(tile->node()->accountCode, code);
    }
    // 005 is a leaf, and its full code joins the codes of all three levels.
    QVERIFY(!tile->node()->hasChild);
    QCOMPARE(tile->node()->fullAccountCode, u"1/01/005"_s);
    // A double tap loads the account into the form in update mode. The name "C" shows when loading
    // is done.
    tile->doubleTap();
    QTRY_VERIFY_WITH_TIMEOUT(accounts->state().showState == FormShowState::update &&
                                 !accounts->state().isLoading && form->nameBox()->text() == u"C"_s,
                             10000);
    const auto loaded = accounts->state().data;
    QCOMPARE(loaded->accountFullCode(), u"1/01/005"_s);
    // The full name joins the names of the three levels with " - ".
    QCOMPARE(loaded->accountFullName(), u"A - B - C"_s);
    QCOMPARE(form->levelBox()->text(), u"3"_s);
    QVERIFY(form->codeBox()->attachedText().contains(u"1/01/005"_s));
    QTest::qWait(300);
}

QTEST_MAIN(AccountE2eTest)
#include "account_e2e_test.moc"
