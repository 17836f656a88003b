// The account form over a scripted server: the empty start, the sections of
// each level, the code under its parent, what a save sends, and the saves
// that send nothing and say why.
#include "blocs/account/account_form.h"

#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "app_routes.h"
#include "blocs/account/account_bloc.h"
#include "blocs/account/account_texts.h"
#include "components/search/kezsearch_controller.h"
#include "components/search/kezsearch_screen.h"
#include "components/widgets/app_snack.h"
#include "components/widgets/form_texts.h"
#include "components/widgets/form_toolbar.h"
#include "components/widgets/labele_attached_textbox.h"
#include "components/widgets/labeled_dropdown.h"
#include "components/widgets/labeled_textbox.h"
#include "components/widgets/section_card.h"
#include "datamodel/accounting_code.h"
#include "datamodel/accounting_code_lists.h"
#include "shell_fixture.h"

using namespace Qt::StringLiterals;

namespace {

// Turns the UTF-16 text constants into QString for toolbar lookups and snack text comparisons.
QString t(const char16_t* text) {
    return QString::fromUtf16(text);
}

// Refresh reply for account 7: code "005" at level 3 with nature 2, under "01" (ID 6), which is
// under "1" (ID 5).
const QByteArray stored =
    R"({"succeded":true,"message":"","obj":{"accountID":7,"accountCode":"005","accountName":"C",)"
    R"("accountTypeCode":3,"tenantID":0,"parentAccountID":6,"description":"d","accountStateCode":2,)"
    R"("parentAccountingCode":{"accountID":6,"accountCode":"01","accountName":"B","accountTypeCode":2,)"
    R"("tenantID":0,"parentAccountingCode":{"accountID":5,"accountCode":"1","accountName":"A",)"
    R"("accountTypeCode":1,"tenantID":0}}}})";

// Levels are 1-based and the combo 0-based. activated is emitted by hand because setCurrentIndex
// does not emit it.
void chooseLevel(AccountFormScreen& form, int level) {
    form.levelBox()->comboBox()->setCurrentIndex(level - 1);
    emit form.levelBox()->comboBox()->activated(level - 1);
}

// A level-1 account (ID 5, code "1"), used as the parent picked for a level-2 account.
std::shared_ptr<AccountingCode> parentAccount() {
    auto parent = std::make_shared<AccountingCode>();
    parent->accountID = 5;
    parent->accountCode = u"1"_s;
    parent->accountName = u"A"_s;
    parent->accountTypeCode = 1;
    return parent;
}

}  // namespace

class AccountFormTest : public QObject {
    Q_OBJECT

private slots:
    void opensEmptyAndComposesTheCodeUnderTheParent();
    void aSaveThatCannotBeSentSaysWhy();
    void aLaterVisitStartsClean();
    void aStoredAccountSavesAnUpdateOrANewAccount();
    void rowTexts();
    void everyNatureHasOneWord();
};

void AccountFormTest::opensEmptyAndComposesTheCodeUnderTheParent() {
    ShellFixture shell;
    // A refresh with a null obj gives the empty start.
    shell.setReply(u"GET /api/account/refresh/0/0"_s, {200, R"({"succeded":true,"message":"","obj":null})"});
    shell.setReply(u"POST /api/account/insert"_s, {200, R"({"succeded":true,"message":"","obj":null})"});
    QVERIFY(shell.start());
    AccountFormScreen form(accountFormServices(shell.app()));
    form.resize(900, 700);
    form.show();
    const QStringList insertBar{t(FormTexts::save), t(FormTexts::refresh), t(AccountTexts::tree)};
    QTRY_COMPARE_WITH_TIMEOUT(form.toolbar()->labels(), insertBar, 10000);
    // At level 1 the group section shows and the parent section is hidden. Level 2 swaps them.
    QVERIFY(form.groupSection()->isVisible());
    QVERIFY(!form.parentSection()->isVisible());

    chooseLevel(form, 2);
    QVERIFY(form.parentSection()->isVisible());
    QVERIFY(!form.groupSection()->isVisible());
    // levelIndex is 0-based, so level 2 gives 1.
    QCOMPARE(form.levelIndex(), 1);
    const auto parent = parentAccount();
    form.parentSelection()->setSelectedItems({parent});
    form.parentSearch()->reportPick(parent);
    form.codeBox()->lineEdit()->setText(u"05"_s);
    QVERIFY(form.codeBox()->attachedText().contains(u"1/05"_s));
    // The spaces around the name are trimmed before sending; the body below carries "B".
    form.nameBox()->setText(u" B "_s);

    // Clicked twice before the reply: one insert.
    QPushButton* save = form.toolbar()->button(t(FormTexts::save));
    // The second click comes before the reply, and only one insert may reach the server.
    save->click();
    save->click();
    QTRY_VERIFY_WITH_TIMEOUT(shell.count(u"POST /api/account/insert"_s) == 1, 10000);
    QByteArray body;
    // Keeps the body of the last request on that route.
    for (const auto& [route, sent] : shell.requests())
        if (route == u"POST /api/account/insert"_s) body = sent;
    const QJsonObject sent = QJsonDocument::fromJson(body).object();
    QCOMPARE(sent.value(u"accountID"_s).toInt(), 0);
    QCOMPARE(sent.value(u"accountCode"_s).toString(), u"05"_s);
    QCOMPARE(sent.value(u"accountName"_s).toString(), u"B"_s);
    // accountTypeCode carries the level. The parent ID 5 comes from the pick, and nature 1 is the
    // default.
    QCOMPARE(sent.value(u"accountTypeCode"_s).toInt(), 2);
    QCOMPARE(sent.value(u"parentAccountID"_s).toInt(), 5);
    QCOMPARE(sent.value(u"accountStateCode"_s).toInt(), 1);
    // After the insert: empty inputs, nature back at 1, no picks, the level kept.
    QTRY_COMPARE_WITH_TIMEOUT(form.toolbar()->labels(), insertBar, 10000);
    QTRY_VERIFY(form.nameBox()->text().isEmpty());
    QVERIFY(form.codeBox()->text().isEmpty());
    QCOMPARE(form.natureBox()->text(), u"1"_s);
    QVERIFY(form.parentSelection()->selectedItems().isEmpty());
    QCOMPARE(form.levelBox()->text(), u"2"_s);
    QVERIFY(form.parentSection()->isVisible());
    QCOMPARE(shell.count(u"POST /api/account/insert"_s), 1);
}

void AccountFormTest::aSaveThatCannotBeSentSaysWhy() {
    ShellFixture shell;
    shell.setReply(u"GET /api/account/refresh/0/0"_s, {200, R"({"succeded":true,"message":"","obj":null})"});
    QVERIFY(shell.start());
    AccountFormScreen form(accountFormServices(shell.app()));
    form.show();
    QTRY_VERIFY_WITH_TIMEOUT(form.toolbar()->button(t(FormTexts::save)), 10000);
    // Two saves that cannot be sent: level 3 with no parent picked, then a level that is not a
    // number.
    chooseLevel(form, 3);
    form.codeBox()->lineEdit()->setText(u"005"_s);
    form.toolbar()->button(t(FormTexts::save))->click();  // no parent
    form.levelBox()->setText(u"x"_s);
    form.toolbar()->button(t(FormTexts::save))->click();  // not a number
    auto* snacks = SnackHost::of(&form);
    // The snack on show plus the queued ones, in the order the saves produced them.
    const QStringList said = QStringList{snacks->currentText()} + snacks->queuedTexts();
    QCOMPARE(said, (QStringList{t(AccountTexts::parentMissing), t(AccountTexts::levelOrNatureNotNumber)}));
    // Gives any stray request time to arrive before checking that none was sent.
    QTest::qWait(100);
    QCOMPARE(shell.count(u"POST /api/account/insert"_s), 0);
    QCOMPARE(form.codeBox()->text(), u"005"_s);
}

void AccountFormTest::aLaterVisitStartsClean() {
    ShellFixture shell;
    shell.setReply(u"GET /api/account/refresh/0/0"_s, {200, R"({"succeded":true,"message":"","obj":null})"});
    shell.setReply(u"GET /api/account/refresh/7/0"_s, {200, stored});
    QVERIFY(shell.start());
    // The bloc comes from the app and outlives both forms.
    const auto bloc = shell.app().get<AccountBloc>();
    {
        AccountFormScreen first(accountFormServices(shell.app()));
        first.show();
        QTRY_VERIFY_WITH_TIMEOUT(first.toolbar()->button(t(FormTexts::save)), 10000);
        bloc->add(RefreshAccount{7, 0});
        QTRY_COMPARE_WITH_TIMEOUT(first.nameBox()->text(), u"C"_s, 10000);
        QCOMPARE(first.codeBox()->attachedText().contains(u"1/01/005"_s), true);
        QCOMPARE(first.natureBox()->text(), u"2"_s);
        QVERIFY(first.parentSection()->isVisible());
    }
    // The bloc still holds account 7 after the first form is gone. The second form must not show
    // it: it opens empty and loading, then reaches the insert toolbar still empty.
    QVERIFY(bloc->state().data && bloc->state().data->accountID == 7);
    AccountFormScreen second(accountFormServices(shell.app()));
    second.show();
    QVERIFY(second.nameBox()->text().isEmpty());
    QVERIFY(second.codeBox()->text().isEmpty());
    QVERIFY(second.toolbar()->isLoading());
    QTRY_COMPARE_WITH_TIMEOUT(second.toolbar()->labels(),
                              (QStringList{t(FormTexts::save), t(FormTexts::refresh), t(AccountTexts::tree)}),
                              10000);
    QVERIFY(second.nameBox()->text().isEmpty());
}

// An account on show: "ذخیره" updates it, "ذخیره جدید" stores the inputs as a
// new account under the same parent.
void AccountFormTest::aStoredAccountSavesAnUpdateOrANewAccount() {
    // The update reply echoes the stored account, so the form stays in update mode and offers the
    // save-new button again.
    ShellFixture shell;
    shell.setReply(u"GET /api/account/refresh/0/0"_s, {200, R"({"succeded":true,"message":"","obj":null})"});
    shell.setReply(u"GET /api/account/refresh/7/0"_s, {200, stored});
    shell.setReply(u"POST /api/account/update"_s, {200, stored});
    shell.setReply(u"POST /api/account/insert"_s, {200, R"({"succeded":true,"message":"","obj":null})"});
    QVERIFY(shell.start());
    AccountFormScreen form(accountFormServices(shell.app()));
    form.show();
    QTRY_VERIFY_WITH_TIMEOUT(form.toolbar()->button(t(FormTexts::save)), 10000);
    shell.app().get<AccountBloc>()->add(RefreshAccount{7, 0});
    QTRY_COMPARE_WITH_TIMEOUT(form.nameBox()->text(), u"C"_s, 10000);
    QTRY_VERIFY(form.toolbar()->button(t(FormTexts::saveNew)));
    // Returns the last body sent on a route as a JSON object.
    const auto sent = [&](const QString& route) {
        QByteArray body;
        for (const auto& [r, content] : shell.requests())
            if (r == route) body = content;
        return QJsonDocument::fromJson(body).object();
    };

    form.nameBox()->setText(u"renamed"_s);
    form.toolbar()->button(t(FormTexts::save))->click();
    QTRY_COMPARE_WITH_TIMEOUT(shell.count(u"POST /api/account/update"_s), 1, 10000);
    // The update carries the shown account's ID 7.
    QCOMPARE(sent(u"POST /api/account/update"_s).value(u"accountID"_s).toInt(), 7);
    QCOMPARE(sent(u"POST /api/account/update"_s).value(u"accountName"_s).toString(), u"renamed"_s);
    QCOMPARE(shell.count(u"POST /api/account/insert"_s), 0);

    QTRY_VERIFY_WITH_TIMEOUT(form.toolbar()->button(t(FormTexts::saveNew)), 10000);
    form.nameBox()->setText(u"another"_s);
    form.codeBox()->lineEdit()->setText(u"006"_s);
    form.toolbar()->button(t(FormTexts::saveNew))->click();
    QTRY_COMPARE_WITH_TIMEOUT(shell.count(u"POST /api/account/insert"_s), 1, 10000);
    const QJsonObject inserted = sent(u"POST /api/account/insert"_s);
    QCOMPARE(inserted.value(u"accountID"_s).toInt(), 0);
    QCOMPARE(inserted.value(u"accountName"_s).toString(), u"another"_s);
    QCOMPARE(inserted.value(u"accountCode"_s).toString(), u"006"_s);
    // The new account gets ID 0 and the shown account's parent, ID 6 from the stored reply.
    QCOMPARE(inserted.value(u"parentAccountID"_s).toInt(), 6);
    QCOMPARE(shell.count(u"POST /api/account/update"_s), 1);
}

void AccountFormTest::rowTexts() {
    // Levels above 4 take the level-4 word, and 0 takes the level-1 word. A missing or unknown
    // nature, such as 9, gives an empty string.
    QCOMPARE(accountLevelWord(3), t(AccountTexts::level3Word));
    QCOMPARE(accountLevelWord(7), t(AccountTexts::level4Word));
    QCOMPARE(accountLevelWord(0), t(AccountTexts::level1Word));
    QCOMPARE(accountNatureWord(std::nullopt), QString());
    QCOMPARE(accountNatureWord(9), QString());
}

// Every nature is named alike by the form's drop-down and by the search rows.
void AccountFormTest::everyNatureHasOneWord() {
    ShellFixture shell;
    QVERIFY(shell.start());
    AccountFormScreen form(accountFormServices(shell.app()));
    // Four natures. Setting the drop-down by number selects the item whose name is compared.
    QCOMPARE(accountStates().size(), 4);
    for (const NameValue& nature : accountStates()) {
        form.natureBox()->setText(QString::number(nature.value));
        const QString shown = form.natureBox()->currentItem().name;
        QCOMPARE(accountNatureWord(nature.value), shown);
        auto account = std::make_shared<AccountingCode>();
        account->accountTypeCode = 3;
        account->accountCode = u"005"_s;
        account->accountName = u"بانک"_s;
        account->description = u"شرح"_s;
        account->accountStateCode = nature.value;
        const SearchRowTexts row = accountSearchRowTexts(account);
        // A search row's subtitle starts with the nature word followed by " - ", then the rest of
        // the row text.
        QVERIFY2(row.subtitle.value_or(QString()).startsWith(shown + u" - "_s),
                 qPrintable(row.subtitle.value_or(QString())));
    }
    // The words of natures 3 and 4 are their own, not those of 1 and 2.
    QCOMPARE(accountNatureWord(3), accountStates()[2].name);
    // Natures 3 and 4 take their own names from the list, at indexes 2 and 3.
    QCOMPARE(accountNatureWord(4), accountStates()[3].name);
    QVERIFY(accountNatureWord(3) != accountNatureWord(1));
    QVERIFY(accountNatureWord(4) != accountNatureWord(2));
}

QTEST_MAIN(AccountFormTest)
#include "account_form_test.moc"
