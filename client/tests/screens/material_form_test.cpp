// The goods and services forms over a scripted server: what opening shows,
// what Enter in the code box sends and leaves, what a save sends, and the
// delete of the material on show.
#include <QApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "app_routes.h"
#include "blocs/material_or_service/material_or_service_form.h"
#include "blocs/material_or_service/material_texts.h"
#include "components/search/kezsearch_controller.h"
#include "components/search/kezsearch_screen.h"
#include "components/widgets/app_snack.h"
#include "components/widgets/form_texts.h"
#include "components/widgets/form_toolbar.h"
#include "components/widgets/labeled_textbox.h"
#include "components/widgets/persian_confirm_dialog.h"
#include "datamodel/material_group_data.h"
#include "datamodel/material_or_service.h"
#include "datamodel/measure_unit_define_data.h"
#include "datamodel/tenant_material.h"
#include "shell_fixture.h"

using namespace Qt::StringLiterals;

namespace {

// Turns a UTF-16 text constant such as a FormTexts or MaterialTexts entry into a QString, so the
// tests can compare it with labels and titles on screen.
QString t(const char16_t* text) {
    return QString::fromUtf16(text);
}

// Builds a tenant material record as raw JSON text. The values are pasted in without escaping, so
// they must not contain quotes or backslashes. For example, material("M1", "first", "d1") gives
// group 12, a nested group named "g12" and the "box" packaging pattern with idenCode 2. A group of
// 0 leaves out the nested group, and packaged=false leaves out the packaging.
QByteArray material(const QString& code, const QString& name, const QString& description, int group = 12,
                    bool packaged = true, const QString& spec = {}) {
    QByteArray json = R"({"tenantID":0,"materialCode":")" + code.toUtf8() + R"(","material":{"code":")" +
                      code.toUtf8() + R"(","name":")" + name.toUtf8() + R"(","description":")" +
                      description.toUtf8() + R"(","technicalSpec":")" + spec.toUtf8() +
                      R"(","materialGroupCode":)" + QByteArray::number(group);
    // A nested group is added only for a nonzero code. Its name is "g" followed by the code, so 12
    // becomes "g12", which the opening test reads back.
    if (group != 0)
        json += R"(,"materialGroup":{"code":)" + QByteArray::number(group) + R"(,"groupName":"g)" +
                QByteArray::number(group) + R"(","hasChild":false})";
    // The packaging pattern has idenCode 2 and a single detail with idenCode 5 for unit 1.
    if (packaged)
        json += R"(,"measureUnitDefine":{"idenCode":2,"unitDefineName":"box","description":"",)"
                R"("measureUnitDefineDets":[{"idenCode":5,"defineIdenCode":2,"measureUnitCode":1,)"
                R"("measureUnit":{"code":1,"unitName":"piece"}}]})";
    // The two braces close the "material" object and then the outer record.
    return json + "}}";
}

// Wraps a payload in the server's reply shape, keeping the key spelled "succeded" as it is. The
// extra text goes in raw right after obj, so it must start with a comma, as in R"(,"result":10)".
QByteArray envelope(bool succeded, const QByteArray& obj, const QByteArray& extra = {}) {
    return R"({"succeded":)" + QByteArray(succeded ? "true" : "false") + R"(,"message":"","obj":)" + obj +
           extra + "}";
}

// The reply to the opening refresh, with M1 "first" "d1" in group 12 and packaged. Several tests
// share it.
const QByteArray first = envelope(true, material(u"M1"_s, u"first"_s, u"d1"_s));

// The toolbar labels while a stored record is on show. They are compared as an ordered list, so
// the order matters.
QStringList updateBar() {
    return {t(FormTexts::newRecord), t(FormTexts::save), t(FormTexts::saveNew), t(FormTexts::remove),
            t(FormTexts::refresh)};
}

// The toolbar labels while the form holds a record that has not been stored yet.
QStringList insertBar() {
    return {t(FormTexts::save), t(FormTexts::refresh)};
}

// Sends Return straight to the line edit inside the code box. sendEvent delivers it at once, and
// no keyboard focus is needed.
void pressEnter(MaterialOrServiceForm& form) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(form.codeBox()->lineEdit(), &press);
}

// Builds the goods or services screen on the shell's app, then sizes and shows it so its widgets
// are visible when the test inspects them.
std::unique_ptr<MaterialOrServiceForm> openForm(ShellFixture& shell, MaterialKind kind) {
    std::unique_ptr<MaterialOrServiceForm> form;
    if (kind == MaterialKind::goods)
        form = std::make_unique<MaterialFormScreen>(materialFormServices(shell.app()));
    else
        form = std::make_unique<ServiceFormScreen>(materialFormServices(shell.app()));
    form->resize(900, 700);
    form->show();
    return form;
}

// Gives the code of the first selected group. It gives 0 when nothing is selected or when the
// first item is not a MaterialGroupData.
int pickedGroup(const MaterialOrServiceForm& form) {
    const auto& items = form.groupSelection()->selectedItems();
    const auto group =
        items.isEmpty() ? nullptr : std::dynamic_pointer_cast<MaterialGroupData>(items.first());
    return group ? group->code : 0;
}

// Every match overwrites the last one, so the body of the latest request on the route wins. It is
// empty if none was sent.
QByteArray lastBody(ShellFixture& shell, const QString& route) {
    QByteArray body;
    for (const auto& [sent, content] : shell.requests())
        if (sent == route) body = content;
    return body;
}

// Gives the first visible PersianConfirmDialog among the top-level windows, or null when none is
// visible.
PersianConfirmDialog* visibleQuestion() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<PersianConfirmDialog*>(top); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

// Answers the delete question once it is on screen.
void answerDeleteQuestion(bool confirm) {
    // The answer comes 50 ms later from the event loop, so the call is made before the click that
    // raises the question. If no question is visible by then, nothing is clicked. The button is
    // found by its object name, "confirm" or "cancel".
    QTimer::singleShot(50, [confirm] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<PersianConfirmDialog*>(top); dialog && dialog->isVisible())
                dialog->findChild<QPushButton*>(confirm ? u"confirm"_s : u"cancel"_s)->click();
    });
}

}  // namespace

class MaterialFormTest : public QObject {
    Q_OBJECT

private slots:
    void opensWithTheFirstMaterial_data();
    void opensWithTheFirstMaterial();
    void enterChecksTheTypedCode_data();
    void enterChecksTheTypedCode();
    void aSaveSendsThePickedGroupAndPackagingAndAnInsertTurnsToUpdate();
    void deleteSendsTheShownCodeOnlyAfterConfirmation();
    void theSpecificationIsTheShownGoodsAndNewStartsEmpty();
    void searchRowsNameTheMaterialOnly();
};

// A goods form shows the goods owner text and has both the packaging search and the technical box.
// A services form shows the service owner text and has neither.
void MaterialFormTest::opensWithTheFirstMaterial_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("owner");
    QTest::addColumn<bool>("packaging");
    QTest::newRow("goods") << int(MaterialKind::goods) << t(MaterialTexts::materialNoOwner) << true;
    QTest::newRow("services") << int(MaterialKind::services) << t(MaterialTexts::serviceNoOwner) << false;
}

void MaterialFormTest::opensWithTheFirstMaterial() {
    QFETCH(int, kind);
    QFETCH(QString, owner);
    QFETCH(bool, packaging);
    ShellFixture shell;
    // The form opens by sending refresh with "-" as the code and 0. This stub answers it with M1.
    shell.setReply(u"GET /api/material/refresh/-/0"_s, {200, first});
    QVERIFY(shell.start());
    auto form = openForm(shell, MaterialKind(kind));
    // The update toolbar appearing, within 10 s, is the sign that the first material has loaded.
    QTRY_COMPARE_WITH_TIMEOUT(form->toolbar()->labels(), updateBar(), 10000);
    QCOMPARE(form->codeBox()->text(), u"M1"_s);
    QCOMPARE(form->nameBox()->text(), u"first"_s);
    QCOMPARE(form->descriptionBox()->text(), u"d1"_s);
    QCOMPARE(form->currentCode(), u"M1"_s);
    // Group 12 is material()'s default group.
    QCOMPARE(pickedGroup(*form), 12);
    QCOMPARE(std::dynamic_pointer_cast<MaterialGroupData>(form->groupSelection()->selectedItems().first())
                 ->groupName,
             u"g12"_s);  // the saved group with its name
    QCOMPARE(form->tenantLabel()->text(), owner);
    // Comparing "not null" with the row's flag checks that these widgets exist only on the goods
    // form.
    QCOMPARE(form->packagingSearch() != nullptr, packaging);
    QCOMPARE(form->technicalBox() != nullptr, packaging);
    if (packaging) {
        QCOMPARE(form->packagingSelection()->selectedItems().size(), 1);
        const auto pattern = std::dynamic_pointer_cast<MeasureUnitDefineData>(
            form->packagingSelection()->selectedItems().first());
        QVERIFY(pattern);
        // idenCode 2 is the "box" pattern that material() builds.
        QCOMPARE(pattern->idenCode, 2);
    }
    QCOMPARE(form->pointID(), 0);  // no role chosen: no chart point
}

// Each row gives the typed code, the existence-check route with its reply, and what the code box,
// name box, toolbar and group show afterwards.
void MaterialFormTest::enterChecksTheTypedCode_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("route");  // "" when nothing may be sent
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("code");  // in the box afterwards
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("bar");
    QTest::addColumn<int>("group");
    // Three spaces count as blank. Nothing is sent, and the first material's bar and group 12
    // remain.
    QTest::newRow("blank code: nothing sent")
        << u"   "_s << u""_s << QByteArray() << u"   "_s << u"typed name"_s << updateBar() << 12;
    // The route carries the trimmed code N1. A null obj with result 10 leaves the typed text in
    // place, spaces included, and switches to the insert bar. The group stays 12.
    QTest::newRow("unknown code: typed inputs kept for insert")
        << u" N1 "_s << u"GET /api/material/checkexists/N1/0/0"_s << envelope(true, "null", R"(,"result":10)")
        << u" N1 "_s << u"typed name"_s << insertBar() << 12;
    // A result of 100 loads M2 over the typed inputs, with its group 14 and the update bar.
    QTest::newRow("this tenant's code: loaded for update")
        << u"M2"_s << u"GET /api/material/checkexists/M2/0/0"_s
        << envelope(true, material(u"M2"_s, u"second"_s, u""_s, 14), R"(,"result":100)") << u"M2"_s
        << u"second"_s << updateBar() << 14;
    // The slash in "X/9" goes into the path as it is. A result of 20 loads the record, group 3,
    // but keeps the insert bar.
    QTest::newRow("another tenant's code: loaded for adoption")
        << u"X/9"_s << u"GET /api/material/checkexists/X/9/0/0"_s
        << envelope(true, material(u"X/9"_s, u"theirs"_s, u""_s, 3), R"(,"result":20)") << u"X/9"_s
        << u"theirs"_s << insertBar() << 3;
}

void MaterialFormTest::enterChecksTheTypedCode() {
    QFETCH(QString, typed);
    QFETCH(QString, route);
    QFETCH(QByteArray, reply);
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QStringList, bar);
    QFETCH(int, group);
    ShellFixture shell;
    shell.setReply(u"GET /api/material/refresh/-/0"_s, {200, first});
    // A check route is stubbed only for the rows that expect a request.
    if (!route.isEmpty()) shell.setReply(route, {200, reply});
    QVERIFY(shell.start());
    auto form = openForm(shell, MaterialKind::goods);
    QTRY_COMPARE_WITH_TIMEOUT(form->toolbar()->labels(), updateBar(), 10000);
    form->codeBox()->setText(typed);
    form->nameBox()->setText(u"typed name"_s);
    // The request count is taken before Enter, so the blank row can prove that Enter sent nothing.
    const qsizetype before = shell.requests().size();
    pressEnter(*form);
    if (route.isEmpty()) {
        // A blank code has no request to wait for, so the test waits a fixed 200 ms and then
        // checks that the count has not changed.
        QTest::qWait(200);
        QCOMPARE(shell.requests().size(), before);
    } else {
        // Exactly one check request is expected for the typed code.
        QTRY_COMPARE_WITH_TIMEOUT(shell.count(route), 1, 10000);
    }
    QTRY_COMPARE_WITH_TIMEOUT(form->toolbar()->labels(), bar, 10000);
    QCOMPARE(form->codeBox()->text(), code);
    QCOMPARE(form->nameBox()->text(), name);
    QCOMPARE(pickedGroup(*form), group);
}

void MaterialFormTest::aSaveSendsThePickedGroupAndPackagingAndAnInsertTurnsToUpdate() {
    ShellFixture shell;
    // A failed refresh with an empty material leaves the form in insert mode from the start.
    shell.setReply(u"GET /api/material/refresh/-/0"_s,
                   {200, envelope(false, material(u""_s, u""_s, u""_s, 0))});
    shell.setReply(u"POST /api/material/insert"_s,
                   {200, envelope(true, material(u"K 1"_s, u"saved"_s, u""_s, 21))});
    shell.setReply(u"POST /api/material/update"_s,
                   {200, envelope(true, material(u"K 1"_s, u"again"_s, u""_s, 21))});
    QVERIFY(shell.start());
    auto form = openForm(shell, MaterialKind::goods);
    QTRY_COMPARE_WITH_TIMEOUT(form->toolbar()->labels(), insertBar(), 10000);
    // The surrounding spaces are trimmed before sending but the inner space is kept, so the code
    // goes out as "K 1" and the name as "saved".
    form->codeBox()->setText(u"  K 1 "_s);
    form->nameBox()->setText(u" saved "_s);
    form->descriptionBox()->setText(u"d"_s);
    auto group = std::make_shared<MaterialGroupData>();
    group->code = 21;
    group->groupName = u"g"_s;
    form->groupSelection()->setSelectedItems({group});
    // A pattern with two details, at stepNo 1 and stepNo 2. The insert body must carry the pattern
    // code 4 and the detail idenCode 8, the one at stepNo 1.
    auto pattern = std::make_shared<MeasureUnitDefineData>(MeasureUnitDefineData::fromJsonText(
        R"({"idenCode":4,"unitDefineName":"carton","measureUnitDefineDets":[)"
        R"({"idenCode":8,"defineIdenCode":4,"measureUnitCode":1,"stepNo":1,"measureUnit":{"code":1,"unitName":"p"}},)"
        R"({"idenCode":9,"defineIdenCode":4,"measureUnitCode":2,"stepNo":2,"measureUnit":{"code":2,"unitName":"b"}}]})"));
    form->packagingSelection()->setSelectedItems({pattern});

    // Each save clicked twice before its reply: one request.
    QPushButton* save = form->toolbar()->button(t(FormTexts::save));
    // The second click comes before the insert reply. The count check below expects a single
    // insert.
    save->click();
    save->click();
    QTRY_COMPARE_WITH_TIMEOUT(shell.count(u"POST /api/material/insert"_s), 1, 10000);
    const QJsonObject sent =
        QJsonDocument::fromJson(lastBody(shell, u"POST /api/material/insert"_s)).object();
    QCOMPARE(sent.value(u"code"_s).toString(), u"K 1"_s);
    QCOMPARE(sent.value(u"name"_s).toString(), u"saved"_s);
    // 4 is the picked pattern's idenCode.
    QCOMPARE(sent.value(u"measureUnitDefineCode"_s).toInt(), 4);
    // 8 is the stepNo 1 detail of that pattern, not its stepNo 2 detail, which is 9.
    QCOMPARE(sent.value(u"companyUnitDefineDetID"_s).toInt(), 8);
    // The group comes from the selection set above, code 21.
    QCOMPARE(sent.value(u"materialGroupCode"_s).toInt(), 21);
    QCOMPARE(sent.value(u"imageIden"_s).toInt(), 0);

    // Stored: update mode, so the next save updates the same code.
    QTRY_COMPARE_WITH_TIMEOUT(form->toolbar()->labels(), updateBar(), 10000);
    // The current code is taken from the insert reply, "K 1".
    QCOMPARE(form->currentCode(), u"K 1"_s);
    form->nameBox()->setText(u"again"_s);
    save = form->toolbar()->button(t(FormTexts::save));
    save->click();
    save->click();
    // The double click again gives a single update request, and that update goes to the stored
    // code.
    QTRY_COMPARE_WITH_TIMEOUT(shell.count(u"POST /api/material/update"_s), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(form->toolbar()->labels(), updateBar(), 10000);
    // Once the update reply is in, the counts are checked again: one update, and no second insert.
    QCOMPARE(shell.count(u"POST /api/material/update"_s), 1);
    QCOMPARE(shell.count(u"POST /api/material/insert"_s), 1);
}

void MaterialFormTest::deleteSendsTheShownCodeOnlyAfterConfirmation() {
    ShellFixture shell;
    shell.setReply(u"GET /api/material/refresh/-/0"_s, {200, first});
    // The delete route carries the code on show, M1, and 0.
    shell.setReply(u"GET /api/material/delete/M1/0"_s, {200, envelope(true, "null")});
    QVERIFY(shell.start());
    auto form = openForm(shell, MaterialKind::goods);
    QTRY_COMPARE_WITH_TIMEOUT(form->toolbar()->labels(), updateBar(), 10000);

    // A remove click must raise the question first. The test polls for it below.
    form->toolbar()->button(t(FormTexts::remove))->click();
    PersianConfirmDialog* question = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((question = visibleQuestion()), 5000);
    // It asks about a good, and shows its whole title.
    auto* title = question->findChild<QLabel*>(u"title"_s);
    // The goods texts are expected, both in the title label and in the window title.
    QCOMPARE(title->text(), t(MaterialTexts::goods.deleteTitle));
    QCOMPARE(question->windowTitle(), t(MaterialTexts::goods.deleteTitle));
    QCOMPARE(question->findChild<QLabel*>(u"message"_s)->text(), t(MaterialTexts::goods.deleteQuestion));
    // The title label must be at least as wide as its text in its own font, so the whole title is
    // shown.
    QVERIFY(title->width() >= title->fontMetrics().horizontalAdvance(title->text()));
    // A picture of the question is saved only when KEZ_SCREENSHOT_DIR is set. The 300 ms wait
    // gives the dialog time to paint.
    if (const QString folder = qEnvironmentVariable("KEZ_SCREENSHOT_DIR"); !folder.isEmpty()) {
        QTest::qWait(300);
        QVERIFY(question->grab().save(QDir(folder).filePath(u"confirm-delete-good.png"_s)));
    }
    // Cancel, then wait 400 ms, and still no delete request may have gone out.
    question->findChild<QPushButton*>(u"cancel"_s)->click();
    QTest::qWait(400);
    QCOMPARE(shell.count(u"GET /api/material/delete/M1/0"_s), 0);

    // The confirmation is armed before the click that raises the second question.
    answerDeleteQuestion(true);
    form->toolbar()->button(t(FormTexts::remove))->click();
    QTRY_COMPARE_WITH_TIMEOUT(shell.count(u"GET /api/material/delete/M1/0"_s), 1, 10000);
    // No delete may go out with the "-" code either.
    QCOMPARE(shell.count(u"GET /api/material/delete/-/0"_s), 0);
    // Nothing left to show: empty inputs, no picks, insert mode.
    QTRY_COMPARE_WITH_TIMEOUT(form->toolbar()->labels(), insertBar(), 10000);
    QVERIFY(form->codeBox()->text().isEmpty());
    QVERIFY(form->nameBox()->text().isEmpty());
    QVERIFY(form->descriptionBox()->text().isEmpty());
    QVERIFY(form->groupSelection()->selectedItems().isEmpty());
    QVERIFY(form->packagingSelection()->selectedItems().isEmpty());
}

void MaterialFormTest::theSpecificationIsTheShownGoodsAndNewStartsEmpty() {
    ShellFixture shell;
    // Stubs for the opening refresh (spec "220 V"), the update (spec "110 V"), loading M2 (no
    // spec, group 13) and "New" (an empty record).
    shell.setReply(u"GET /api/material/refresh/-/0"_s,
                   {200, envelope(true, material(u"M1"_s, u"first"_s, u"d1"_s, 12, true, u"220 V"_s))});
    shell.setReply(u"POST /api/material/update"_s,
                   {200, envelope(true, material(u"M1"_s, u"first"_s, u"d1"_s, 12, true, u"110 V"_s))});
    shell.setReply(u"GET /api/material/refresh/M2/0"_s,
                   {200, envelope(true, material(u"M2"_s, u"second"_s, u""_s, 13))});
    shell.setReply(u"GET /api/material/create/0"_s, {200, envelope(true, material(u""_s, u""_s, u""_s, 0))});
    QVERIFY(shell.start());
    auto form = openForm(shell, MaterialKind::goods);
    // The technical box showing "220 V" is the sign that the opening load has finished.
    QTRY_COMPARE_WITH_TIMEOUT(form->technicalBox()->text(), u"220 V"_s, 10000);

    // Saved with the good, and the holder's words name a good.
    form->technicalBox()->setText(u" 110 V "_s);
    form->toolbar()->button(t(FormTexts::save))->click();
    QTRY_COMPARE_WITH_TIMEOUT(shell.count(u"POST /api/material/update"_s), 1, 10000);
    QCOMPARE(QJsonDocument::fromJson(lastBody(shell, u"POST /api/material/update"_s))
                 .object()
                 .value(u"technicalSpec"_s)
                 .toString(),
             u"110 V"_s);
    // Another notice may be showing at this point, so the test accepts the updated text either on
    // screen or waiting in the queue.
    auto* snack = SnackHost::of(form.get());
    QTRY_VERIFY_WITH_TIMEOUT(snack->currentText() == t(MaterialTexts::goods.updated) ||
                                 snack->queuedTexts().contains(t(MaterialTexts::goods.updated)),
                             10000);

    // Another good shows its own (none), not the text left on screen.
    QTRY_COMPARE_WITH_TIMEOUT(form->toolbar()->labels(), updateBar(), 10000);
    // Text typed but not saved, then a pick of M2 from the material search. M2 has no spec, so the
    // box must end up empty rather than keep this text.
    form->technicalBox()->setText(u"typed, not saved"_s);
    form->materialSearch()->reportPick(
        TenantMaterial::fromJsonText(material(u"M2"_s, u"second"_s, u""_s, 13)).material);
    QTRY_COMPARE_WITH_TIMEOUT(form->codeBox()->text(), u"M2"_s, 10000);
    QCOMPARE(form->technicalBox()->text(), QString());
    // The group follows the picked record, 13.
    QCOMPARE(pickedGroup(*form), 13);

    // "New": an empty record, without the last good's group or specification.
    form->technicalBox()->setText(u"left over"_s);
    // "New" is expected to give the insert bar, empty boxes and no picked group, which reads as 0.
    form->toolbar()->button(t(FormTexts::newRecord))->click();
    QTRY_COMPARE_WITH_TIMEOUT(form->toolbar()->labels(), insertBar(), 10000);
    QVERIFY(form->codeBox()->text().isEmpty());
    QVERIFY(form->technicalBox()->text().isEmpty());
    QCOMPARE(pickedGroup(*form), 0);
}

// Calls the static row builder directly, with no server involved. The title comes from the name
// and the subtitle from the description.
void MaterialFormTest::searchRowsNameTheMaterialOnly() {
    auto record = std::make_shared<MaterialOrService>();
    record->name = u"کتری"_s;
    record->description = u"برقی"_s;
    const SearchRowTexts row = MaterialOrServiceForm::materialRowTexts(record);
    QCOMPARE(row.title, u"کتری"_s);
    // The subtitle is optional, so an absent one reads as empty here and fails the comparison.
    QCOMPARE(row.subtitle.value_or(QString()), u"برقی"_s);
}

// Creates the application and runs each private slot as a test. The moc include is needed because
// Q_OBJECT is declared in this .cpp.
QTEST_MAIN(MaterialFormTest)
#include "material_form_test.moc"
