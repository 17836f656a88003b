// Goods, services and the sales invoice against the real kez_server, driving
// the real forms: a new code keeps what was typed, a group picked from the
// tree and a packaging pattern are stored and come back, another company's
// code is adopted, a delete removes the material on show, each form lists
// its own kind, and an invoice is stored or refused.
#include <QAbstractButton>
#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include "app_navigator.h"
#include "await_task.h"
#include "blocs/account_fiscal_year/account_fiscal_year_form.h"
#include "blocs/auth/login_screen.h"
#include "blocs/material_or_service/material_or_service_form.h"
#include "blocs/session/session_cubit.h"
#include "components/search/kezsearch_controller.h"
#include "components/search/kezsearch_modal.h"
#include "components/search/kezsearch_rows_model.h"
#include "components/search/kezsearch_screen.h"
#include "components/widgets/custom_button.h"
#include "components/widgets/form_texts.h"
#include "components/widgets/form_toolbar.h"
#include "components/widgets/labele_attached_textbox.h"
#include "components/widgets/labeled_dropdown.h"
#include "components/widgets/labeled_textbox.h"
#include "components/widgets/persian_confirm_dialog.h"
#include "datamodel/material_group_data.h"
#include "datamodel/material_or_service.h"
#include "datamodel/measure_unit_define_data.h"
#include "datamodel/tenant.h"
#include "datamodel/tenant_material.h"
#include "kez_server_process.h"
#include "repository/api_client.h"
#include "screens/invoice_form_screen.h"
#include "screens/invoice_texts.h"
#include "screens/main_layout.h"
#include "shell_fixture.h"

using namespace Qt::StringLiterals;

namespace {

// Runs one end-to-end scenario against a locally started kez_server, with small helpers that drive
// the real screens the way a user would. openCompany walks the login screen from sign-up through
// company registration and sign-in to saving the first fiscal year, and openForm swaps the
// navigator's route and waits for the wanted form widget to appear. Search fields are exercised
// through their modals, whose rows are read back as typed records, while checkOnServer asks the
// material repository directly so each UI step can be checked against the server. The single test
// slot shares one server, shell, session cubit and MaterialOrServiceBloc, so its steps must run in
// the written order: later checks depend on goods saved, deleted or invoiced earlier. Button
// labels come from char16_t text constants, turned into QString by t, so toolbar checks compare
// against those constants.
QString t(const char16_t* text) {
    return QString::fromUtf16(text);
}

// Labels of update mode, in order; QStringList equality is order-sensitive, so the toolbar must
// show the buttons in exactly this sequence.
QStringList updateBar() {
    return {t(FormTexts::newRecord), t(FormTexts::save), t(FormTexts::saveNew), t(FormTexts::remove),
            t(FormTexts::refresh)};
}

// Insert mode shows only save and refresh, which is how the test tells a new record from a loaded
// one.
QStringList insertBar() {
    return {t(FormTexts::save), t(FormTexts::refresh)};
}

// Signs up a user with a company of its own, signs in and stores the first book.
bool openCompany(AppNavigator* navigator, SessionCubit& session, const QString& user,
                 const QString& company) {
    // Each step returns false on timeout instead of asserting, so the caller's QVERIFY reports one
    // failure; the second call, after sign-out, relies on the navigator being back on the login
    // page.
    if (!QTest::qWaitFor([&] { return navigator->currentRoute() == u"login page"_s; }, 10000)) return false;
    auto* login = qobject_cast<LoginScreen*>(navigator->currentScreen());
    if (!login) return false;
    login->signUpLink()->click();
    login->signUpFirstName()->setText(u"سارا"_s);
    login->signUpLastName()->setText(u"احمدی"_s);
    login->signUpSex()->setText(u"0"_s);
    login->signUpMobile()->setText(u"09120000000"_s);
    login->signUpUserName()->setText(user);
    login->signUpPassword()->setText(u"pass word"_s);
    login->signUpPasswordRepeat()->setText(u"pass word"_s);
    login->signUpButton()->click();
    // Sign-up success is seen as the screen switching to its tenant form, not as a route change.
    if (!QTest::qWaitFor([&] { return login->form() == LoginScreen::Form::tenant; }, 10000)) return false;
    login->tenantFirst()->setText(company);
    login->tenantSecond()->setText(u"سارا احمدی"_s);
    login->tenantPhone()->setText(u"0210000000"_s);
    // Registering replaces the login screen, so a QPointer is kept to see it destroyed; a raw
    // pointer could not be tested and would dangle.
    const QPointer<LoginScreen> registering(login);
    login->tenantButton()->click();
    if (!QTest::qWaitFor([&] { return !registering; }, 10000)) return false;
    // The replacement screen is fetched fresh, and credentials are typed only after
    // savedLoginIsLoaded reports true.
    login = qobject_cast<LoginScreen*>(navigator->currentScreen());
    if (!login || !QTest::qWaitFor([&] { return login->savedLoginIsLoaded(); }, 10000)) return false;
    login->signInUserName()->setText(user);
    login->signInPassword()->setText(u"pass word"_s);
    login->signInButton()->click();
    // The longer timeout covers sign-in plus the move to the fiscal-year route.
    if (!QTest::qWaitFor([&] { return navigator->currentRoute() == MainLayout::fiscalYearRoute; }, 15000))
        return false;
    auto* books = navigator->currentScreen()->findChild<AccountFiscalYearFormScreen*>();
    // The book form counts as ready once its save button exists and the name box is prefilled; the
    // helper saves that default as shown.
    if (!books || !QTest::qWaitFor(
                      [&] {
                          return books->toolbar()->button(t(FormTexts::save)) &&
                                 !books->nameBox()->text().isEmpty();
                      },
                      10000))
        return false;
    books->toolbar()->button(t(FormTexts::save))->click();
    // Success means the session holds both a year and a tenant, whose tenantID the test reads
    // next.
    return QTest::qWaitFor([&] { return session.state().year && session.state().tenant(); }, 15000);
}

template <typename Form>
Form* openForm(AppNavigator* navigator, const QString& route) {
    // The form is looked up under the new current screen, and the test reassigns its pointer after
    // every call rather than reusing an older one.
    navigator->replace(route);
    if (!QTest::qWaitFor([&] { return navigator->currentScreen()->findChild<Form*>() != nullptr; }, 10000))
        return nullptr;
    return navigator->currentScreen()->findChild<Form*>();
}

void pressEnter(MaterialOrServiceForm* form) {
    // Enter is sent straight to the code box's inner QLineEdit; in the scenario this is what makes
    // the form look the typed code up.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(form->codeBox()->lineEdit(), &press);
}

// Opens a field's modal and waits for its first rows.
KEZSearchModal* openModal(KEZSearch* field) {
    // Null if no row appears within ten seconds, so an empty list and a slow server both fail the
    // caller's QVERIFY.
    KEZSearchModal* modal = field->openModal();
    if (!QTest::qWaitFor([&] { return modal->rows()->rowCount() > 0; }, 10000)) return nullptr;
    return modal;
}

template <typename Record>
std::shared_ptr<Record> recordAt(KEZSearchModal* modal, int row) {
    // dynamic_pointer_cast yields null when the row's record is missing or of another type, which
    // lets callers filter rows by type.
    return std::dynamic_pointer_cast<Record>(modal->rows()->rowAt(row).record);
}

QStringList materialCodes(KEZSearchModal* modal) {
    QStringList codes;
    for (int row = 0; row < modal->rows()->rowCount(); ++row)
        if (const auto material = recordAt<MaterialOrService>(modal, row)) codes.append(material->code);
    return codes;
}

// What the server says the code is to the session's company.
int checkOnServer(ShellFixture& shell, const QString& code, int tenantID) {
    // Goes through the repository, not a form, so it reflects the server rather than widget state;
    // the test expects 100 right after a save and 20 for a code known but not held.
    return awaitTask(shell.app().materialRepository()->checkExists(code, tenantID, 0)).result;
}

void confirmDeleteSoon() {
    // The timer is armed before the remove click because the dialog opens during that click; 100
    // ms later the callback finds the visible PersianConfirmDialog among top-level widgets and
    // presses its button named confirm.
    QTimer::singleShot(100, [] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<PersianConfirmDialog*>(top); dialog && dialog->isVisible())
                dialog->findChild<QPushButton*>(u"confirm"_s)->click();
    });
}

bool idle(const MaterialOrServiceBloc& bloc) {
    // Waits pair this with a UI check so fields are never read while a bloc request is still
    // loading.
    return !bloc.state().isLoading;
}

}  // namespace

class MaterialE2eTest : public QObject {
    Q_OBJECT

private slots:
    void goodsServicesAndInvoicesEndToEnd();
};

void MaterialE2eTest::goodsServicesAndInvoicesEndToEnd() {
    // The server lives for the whole slot; the client is pointed at its URL and CA certificate
    // before run(), so every request of the app reaches it.
    KezServerProcess server;
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    ShellFixture shell;
    ShellFixture::pointClientAt(server.baseUrl(), server.caCertificate());
    QMainWindow window;
    AppNavigator* navigator = shell.app().run();
    window.setCentralWidget(navigator);
    window.resize(1200, 860);
    window.show();
    // session and materials are held for the whole slot, so their state carries across every form
    // the test opens.
    auto session = shell.app().get<SessionCubit>();
    QVERIFY(openCompany(navigator, *session, u"goods1"_s, u"بازرگانی اول"_s));
    // Kept to compare server answers and stored tenantIDs against this company.
    const int firstCompany = session->state().tenant()->tenantID;
    const auto materials = shell.app().get<MaterialOrServiceBloc>();

    // A new company holds no goods: the form opens for insert.
    auto* form = openForm<MaterialFormScreen>(navigator, u"material"_s);
    QVERIFY(form);
    QTRY_COMPARE_WITH_TIMEOUT(form->toolbar()->labels(), insertBar(), 15000);

    // A new code + Enter: the typed inputs stay, insert mode.
    form->codeBox()->setText(u" KZ-100 "_s);
    form->nameBox()->setText(u"خودکار آبی"_s);
    form->descriptionBox()->setText(u"نوک ریز"_s);
    pressEnter(form);
    QTRY_VERIFY_WITH_TIMEOUT(idle(*materials) && form->toolbar()->labels() == insertBar(), 10000);
    QCOMPARE(form->codeBox()->text(), u" KZ-100 "_s);
    QCOMPARE(form->nameBox()->text(), u"خودکار آبی"_s);
    QCOMPARE(form->descriptionBox()->text(), u"نوک ریز"_s);

    // The group from the tree: a branch opened, its children loaded, a child picked.
    KEZSearchModal* groups = openModal(form->groupSearch());
    QVERIFY(groups);
    int branch = -1;
    // Takes the first loadable row, a branch whose children are fetched when it is activated; the
    // loop stops once branch is set.
    for (int row = 0; row < groups->rows()->rowCount() && branch < 0; ++row)
        if (groups->rows()->rowAt(row).kind == SearchRowsModel::Kind::loadable) branch = row;
    QVERIFY(branch >= 0);
    // Row count before expansion; growth above it shows the children were inserted.
    const int topRows = groups->rows()->rowCount();
    groups->activateRow(branch, 0);
    QTRY_VERIFY_WITH_TIMEOUT(groups->rows()->rowCount() > topRows, 10000);
    // Children are inserted right under their branch, so branch + 1 is the first child, at depth
    // 1.
    const auto child = recordAt<MaterialGroupData>(groups, branch + 1);
    QVERIFY(child);
    QCOMPARE(groups->rows()->rowAt(branch + 1).depth, 1);
    QCOMPARE(child->materialType.value_or(0), 1);
    // Activating the branch with 0 expanded it, while 1 here picks the child into the form's
    // selection.
    groups->activateRow(branch + 1, 1);
    QTRY_COMPARE(form->groupSelection()->selectedItems().size(), 1);

    // Packaging: the carton.
    KEZSearchModal* patterns = openModal(form->packagingSearch());
    QVERIFY(patterns);
    int carton = -1;
    // Every row is scanned and the last pattern with idenCode 3 is kept.
    for (int row = 0; row < patterns->rows()->rowCount(); ++row)
        if (const auto pattern = recordAt<MeasureUnitDefineData>(patterns, row);
            pattern && pattern->idenCode == 3)
            carton = row;
    QVERIFY(carton >= 0);
    patterns->activateRow(carton, 1);
    QTRY_COMPARE(form->packagingSelection()->selectedItems().size(), 1);

    // Save moves the toolbar to update mode; a non-error message and the server's 100 together
    // show the record was stored for this company.
    form->toolbar()->button(t(FormTexts::save))->click();
    QTRY_VERIFY_WITH_TIMEOUT(idle(*materials) && form->toolbar()->labels() == updateBar(), 10000);
    QVERIFY2(materials->state().messageType != MessageType::error, qPrintable(materials->state().message));
    QCOMPARE(checkOnServer(shell, u"KZ-100"_s, firstCompany), 100);

    // A second good, then a fresh form: the toolbar search lists both, and a
    // pick loads KZ-100 for update with its group and packaging.
    form->toolbar()->button(t(FormTexts::newRecord))->click();
    QTRY_VERIFY_WITH_TIMEOUT(idle(*materials) && form->toolbar()->labels() == insertBar(), 10000);
    // A new record starts without the last good's group: it is picked again.
    QVERIFY(form->groupSelection()->selectedItems().isEmpty());
    // The group record picked from the tree earlier is reused through the selection widget instead
    // of reopening the modal.
    form->groupSelection()->setSelectedItems({child});
    form->codeBox()->setText(u"KZ-200"_s);
    form->nameBox()->setText(u"مداد"_s);
    form->toolbar()->button(t(FormTexts::save))->click();
    QTRY_VERIFY_WITH_TIMEOUT(idle(*materials) && form->toolbar()->labels() == updateBar(), 10000);
    QCOMPARE(checkOnServer(shell, u"KZ-200"_s, firstCompany), 100);

    // With goods held, reopening the material route is expected to come up in update mode with a
    // record already loaded.
    form = openForm<MaterialFormScreen>(navigator, u"material"_s);
    QVERIFY(form);
    QTRY_VERIFY_WITH_TIMEOUT(idle(*materials) && form->toolbar()->labels() == updateBar(), 10000);
    form->toolbar()->button(t(FormTexts::newRecord))->click();
    QTRY_VERIFY_WITH_TIMEOUT(idle(*materials) && form->codeBox()->text().isEmpty(), 10000);
    // Selections are cleared so the later checks prove that picking KZ-100 restored its own group
    // and packaging.
    form->groupSelection()->setSelectedItems({});
    form->packagingSelection()->setSelectedItems({});
    KEZSearchModal* goods = openModal(form->materialSearch());
    QVERIFY(goods);
    // Order matters: KZ-100 must be row 0, which the next line picks.
    QTRY_COMPARE_WITH_TIMEOUT(materialCodes(goods), (QStringList{u"KZ-100"_s, u"KZ-200"_s}), 10000);
    goods->activateRow(0, 1);
    QTRY_VERIFY_WITH_TIMEOUT(idle(*materials) && form->codeBox()->text() == u"KZ-100"_s, 10000);
    QCOMPARE(form->toolbar()->labels(), updateBar());
    QCOMPARE(form->nameBox()->text(), u"خودکار آبی"_s);
    QCOMPARE(form->groupSelection()->selectedItems().size(), 1);
    const auto savedGroup =
        std::dynamic_pointer_cast<MaterialGroupData>(form->groupSelection()->selectedItems().first());
    QVERIFY(savedGroup);
    QCOMPARE(savedGroup->code, child->code);
    QCOMPARE(savedGroup->groupName, child->groupName);
    const auto savedPattern =
        std::dynamic_pointer_cast<MeasureUnitDefineData>(form->packagingSelection()->selectedItems().first());
    QVERIFY(savedPattern);
    QCOMPARE(savedPattern->idenCode, 3);
    QCOMPARE(materials->state().data->material->companyUnitDefineDetID, 4);  // the carton's first detail

    // The services form lists services only.
    auto* services = openForm<ServiceFormScreen>(navigator, u"service"_s);
    QVERIFY(services);
    QTRY_VERIFY_WITH_TIMEOUT(idle(*materials) && services->toolbar()->labels() == insertBar(), 10000);
    // Services have no packaging field, so its accessor returns null.
    QCOMPARE(services->packagingSearch(), nullptr);
    services->codeBox()->setText(u"SV-1"_s);
    services->nameBox()->setText(u"نصب"_s);
    KEZSearchModal* serviceGroups = openModal(services->groupSearch());
    QVERIFY(serviceGroups);
    QCOMPARE(recordAt<MaterialGroupData>(serviceGroups, 0)->materialType.value_or(0), 2);
    serviceGroups->activateRow(0, 1);
    QTRY_COMPARE(services->groupSelection()->selectedItems().size(), 1);
    services->toolbar()->button(t(FormTexts::save))->click();
    QTRY_VERIFY_WITH_TIMEOUT(idle(*materials) && services->toolbar()->labels() == updateBar(), 10000);
    KEZSearchModal* serviceList = openModal(services->materialSearch());
    QVERIFY(serviceList);
    // The toolbar's holder is shared with the goods form: its rows are the
    // services once this search answers.
    QTRY_COMPARE_WITH_TIMEOUT(materialCodes(serviceList), QStringList{u"SV-1"_s}, 10000);
    // The modal is dismissed so it is not left open over the next route.
    serviceList->reject();

    // "حذف" after the confirmation: KZ-100 goes, KZ-200 shows.
    form = openForm<MaterialFormScreen>(navigator, u"material"_s);
    QVERIFY(form);
    // Entering the goods form again loads KZ-100 first, the record the delete will target.
    QTRY_VERIFY_WITH_TIMEOUT(idle(*materials) && form->codeBox()->text() == u"KZ-100"_s, 10000);
    QCOMPARE(form->currentCode(), u"KZ-100"_s);
    confirmDeleteSoon();
    form->toolbar()->button(t(FormTexts::remove))->click();
    // After the delete the form shows the remaining good and stays in update mode.
    QTRY_VERIFY_WITH_TIMEOUT(idle(*materials) && form->codeBox()->text() == u"KZ-200"_s, 10000);
    QCOMPARE(form->toolbar()->labels(), updateBar());
    QCOMPARE(checkOnServer(shell, u"KZ-100"_s, firstCompany), 20);  // no longer held, still known
    QCOMPARE(checkOnServer(shell, u"KZ-200"_s, firstCompany), 100);

    // The invoice: two lines stored, the form closed.
    auto* invoice = openForm<InvoiceFormScreen>(navigator, u"sales_invoice"_s);
    QVERIFY(invoice);
    invoice->memoBox()->setText(u"فروش نقدی"_s);
    // Both lines are added before filling, since their boxes are addressed by index 0 and 1.
    invoice->addLineButton()->click();
    invoice->addLineButton()->click();
    invoice->descriptionBox(0)->setText(u"خودکار"_s);
    invoice->quantityBox(0)->setText(u"3"_s);
    invoice->unitPriceBox(0)->setText(u"15000"_s);
    invoice->descriptionBox(1)->setText(u"مداد"_s);
    invoice->quantityBox(1)->setText(u"2"_s);
    invoice->unitPriceBox(1)->setText(u"5000"_s);
    invoice->saveButton()->click();
    // Leaving the invoice route is the sign that the save succeeded.
    QTRY_COMPARE_WITH_TIMEOUT(navigator->currentRoute(), u"dashboar"_s, 10000);
    // The next invoice of the company is its second one.
    const ApiResponse next = awaitTask(ApiClient::shared().http().post(
        u"/api/invoices"_s,
        QByteArray(R"({"date":"2026-01-10T20:00:00Z","lines":[{"quantity":1,"unitPrice":1}]})")));
    // The stored invoice is read from the response's obj key.
    const QJsonObject stored = QJsonDocument::fromJson(next.body).object().value(u"obj"_s).toObject();
    QCOMPARE(stored.value(u"invoiceNumber"_s).toInt(), 2);
    QCOMPARE(stored.value(u"tenantID"_s).toInt(), firstCompany);

    // A refused invoice keeps the form open with its lines and the message.
    invoice = openForm<InvoiceFormScreen>(navigator, u"sales_invoice"_s);
    QVERIFY(invoice);
    invoice->addLineButton()->click();
    invoice->addLineButton()->click();
    invoice->descriptionBox(0)->setText(u"a"_s);
    invoice->descriptionBox(1)->setText(u"b"_s);
    invoice->unitPriceBox(1)->setText(u"12.5"_s);  // not whole rials
    invoice->saveButton()->click();
    // A refusal shows as the form's message, starting with the save-failed text and carrying more
    // after it; route, line count and the typed price must all stay.
    QTRY_VERIFY_WITH_TIMEOUT(!invoice->message().isEmpty(), 10000);
    QVERIFY(invoice->message().startsWith(t(InvoiceTexts::saveFailed)));
    QVERIFY(invoice->message().size() > QString::fromUtf16(InvoiceTexts::saveFailed).size());
    QCOMPARE(navigator->currentRoute(), u"sales_invoice"_s);
    QCOMPARE(invoice->lineCount(), 2);
    QCOMPARE(invoice->unitPriceBox(1)->text(), u"12.5"_s);

    // Another company: KZ-100 is known elsewhere, loaded for adoption, and
    // saving makes it this company's own.
    navigator->currentScreen()->findChild<MainLayout*>()->signOut();
    QVERIFY(openCompany(navigator, *session, u"goods2"_s, u"بازرگانی دوم"_s));
    const int secondCompany = session->state().tenant()->tenantID;
    QVERIFY(secondCompany != firstCompany);
    form = openForm<MaterialFormScreen>(navigator, u"material"_s);
    QVERIFY(form);
    QTRY_VERIFY_WITH_TIMEOUT(idle(*materials) && form->toolbar()->labels() == insertBar(), 15000);
    // Before any action the server already knows KZ-100 for this company, from the first company's
    // record, and answers 20.
    QCOMPARE(checkOnServer(shell, u"KZ-100"_s, secondCompany), 20);
    form->codeBox()->setText(u"KZ-100"_s);
    pressEnter(form);
    // Enter on a code known elsewhere fills the name from the other company's record while the
    // form stays in insert mode.
    QTRY_VERIFY_WITH_TIMEOUT(idle(*materials) && form->nameBox()->text() == u"خودکار آبی"_s, 10000);
    QCOMPARE(form->toolbar()->labels(), insertBar());
    groups = openModal(form->groupSearch());
    QVERIFY(groups);
    // Any group will do, so the first row is picked.
    groups->activateRow(0, 1);
    QTRY_COMPARE(form->groupSelection()->selectedItems().size(), 1);
    form->toolbar()->button(t(FormTexts::save))->click();
    QTRY_VERIFY_WITH_TIMEOUT(idle(*materials) && form->toolbar()->labels() == updateBar(), 10000);
    QVERIFY2(materials->state().messageType != MessageType::error, qPrintable(materials->state().message));
    // After the save the code is held by the second company, and the loaded record carries its
    // tenantID.
    QCOMPARE(checkOnServer(shell, u"KZ-100"_s, secondCompany), 100);
    QCOMPARE(materials->state().data->tenantID, secondCompany);
}

// QTEST_MAIN builds the QApplication the widgets need and runs the slot.
QTEST_MAIN(MaterialE2eTest)
#include "material_e2e_test.moc"
