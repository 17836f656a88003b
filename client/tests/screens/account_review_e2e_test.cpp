// Account review against the real kez_server with the demo company: a
// fixture of vouchers posted through the API, the browse figures against
// sums worked out by hand, the detail adding up to its master row, the
// filters moving the figures as the fixture says, the tree and the balance
// sheet agreeing with browse, and both screens telling the user when the
// server cannot be reached and recovering once it can.
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include "app_navigator.h"
#include "app_routes.h"
#include "await_task.h"
#include "blocs/accounting_balance/accounting_balance_screen.h"
#include "blocs/accounting_balance/balance_layout_dialog.h"
#include "blocs/accounting_balance/balance_sheet.h"
#include "blocs/auth/login_screen.h"
#include "blocs/brows_accounts/brows_accounts_screen.h"
#include "blocs/brows_accounts/brows_filter_panel.h"
#include "blocs/brows_accounts/brows_filters.h"
#include "blocs/session/session_cubit.h"
#include "components/search/kezsearch_controller.h"
#include "components/search/kezsearch_modal.h"
#include "components/search/kezsearch_rows_model.h"
#include "components/search/kezsearch_screen.h"
#include "components/widgets/accounting_code_brows_table.h"
#include "components/widgets/custom_button.h"
#include "components/widgets/custom_dropdown.h"
#include "components/widgets/labeled_textbox.h"
#include "demo_sign_in.h"
#include "kez_server_process.h"
#include "repository/account_repository.h"
#include "repository/account_review_repository.h"
#include "repository/api_client.h"
#include "repository/fiscal_year_repository.h"
#include "screens/main_layout.h"
#include "shell_fixture.h"

using namespace Qt::StringLiterals;

namespace {

QJsonObject post(const QString& path, const QJsonObject& body) {
    const ApiResponse response =
        awaitTask(ApiClient::shared().http().post(path, QJsonDocument(body).toJson(QJsonDocument::Compact)));
    const QJsonObject reply = QJsonDocument::fromJson(response.body).object();
    if (reply.contains(u"succeded"_s) && !reply.value(u"succeded"_s).toBool())
        qWarning() << path << "refused:" << reply.value(u"message"_s).toString();
    return reply;
}

QString iso(const QDateTime& at) {
    return at.toString(u"yyyy-MM-dd'T'HH:mm:ss"_s);
}

struct Sums {
    qint64 debit = 0;
    qint64 credit = 0;
};

// The row of an account in a browse list.
std::optional<Sums> sumsOf(const QList<std::shared_ptr<AccountBrows>>& rows, int accountingCode) {
    for (const auto& row : rows)
        if (row->accountingCode == accountingCode) return Sums{row->sumDebit, row->sumCredit};
    return std::nullopt;
}

// A leaf reached from a level-1 account by always taking the first child.
struct Path {
    std::shared_ptr<AccountNode> top;   // level 1
    std::shared_ptr<AccountNode> leaf;  // postable
};

}  // namespace

class AccountReviewE2eTest : public QObject {
    Q_OBJECT

private slots:
    void screensTellWhenTheServerIsOutOfReachAndRecover();
    void browseTreeAndBalanceSheetAgreeWithTheVouchers();
    void balanceLayoutIsPickedSavedAndShownAgain();
};

void AccountReviewE2eTest::browseTreeAndBalanceSheetAgreeWithTheVouchers() {
    KezServerProcess server(KezServerProcess::Options{.demo = true});
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    ShellFixture shell;
    QMainWindow window;
    QVERIFY(signInDemo(shell, server, window));
    auto session = shell.app().get<SessionCubit>();
    const int tenantID = session->state().tenant()->tenantID;
    const auto book = session->state().year;
    const int fiscalYearID = book->fiscalYearID;
    QVERIFY(book->startDate && book->endDate);

    // Two level-1 accounts of different groups, and a postable leaf under each.
    AccountApi accounts(ApiClient::sharedPointer());
    const auto level = [&](std::shared_ptr<AccountNode> node) {
        AccountTreeParams params;
        params.tenantID = tenantID;
        params.fiscalYearID = fiscalYearID;
        if (node) {
            params.nodeCode = node->nodeCode;
            params.nodeType = node->nodeType;
        }
        return awaitTask(accounts.fetchChildren(params));
    };
    QList<Path> paths;
    for (const auto& group : level(nullptr)) {
        if (!group->hasChild || paths.size() == 2) continue;
        for (const auto& top : level(group)) {
            auto leaf = top;
            while (leaf->hasChild) leaf = level(leaf).first();
            paths.append({top, leaf});
            break;
        }
    }
    QCOMPARE(paths.size(), 2);
    const int a = paths[0].top->nodeCode;
    const int b = paths[1].top->nodeCode;
    const int la = paths[0].leaf->nodeCode;
    const int lb = paths[1].leaf->nodeCode;

    // The fixture: V1 certified normal on day 1, La 1000 / Lb 1000; V2
    // certified normal late on day 2, La 300 / Lb 300; V3 an uncertified
    // opening on day 1, Lb 50 / La 50; V4 voided, La 7777 / Lb 7777.
    const QDate day1 = book->startDate->date().addDays(10);
    const QDate day2 = day1.addDays(5);
    QList<int> numbers;
    const auto voucher = [&](QDateTime at, int type, QList<std::tuple<int, qint64, qint64>> lines,
                             bool certify, bool voidIt) {
        const QJsonObject stored = post(u"/api/accvoucher/insert"_s, {{u"voucherID"_s, 0},
                                                                      {u"tenantID"_s, tenantID},
                                                                      {u"fiscalYearID"_s, fiscalYearID},
                                                                      {u"voucherDateTime"_s, iso(at)},
                                                                      {u"description"_s, u"fixture"_s},
                                                                      {u"longDescription"_s, u""_s},
                                                                      {u"voucherType"_s, type},
                                                                      {u"voucherCreatorType"_s, false},
                                                                      {u"reality"_s, true}})
                                       .value(u"obj"_s)
                                       .toObject();
        const int id = stored.value(u"voucherID"_s).toInt();
        numbers.append(stored.value(u"voucherNumber"_s).toInt());
        for (const auto& [account, debit, credit] : lines)
            post(u"/api/accvoucher/insertline"_s, {{u"voucherLineID"_s, 0},
                                                   {u"voucherID"_s, id},
                                                   {u"lineNumber"_s, 0},
                                                   {u"accountID"_s, account},
                                                   {u"lineDescription"_s, u""_s},
                                                   {u"debit"_s, debit},
                                                   {u"credit"_s, credit},
                                                   {u"lineDateTime"_s, QJsonValue()},
                                                   {u"referToLineGroup"_s, 0},
                                                   {u"linePointId"_s, 0}});
        const QJsonObject ids{{u"voucherID"_s, id},
                              {u"fiscalYearID"_s, fiscalYearID},
                              {u"pointID"_s, 0},
                              {u"tenantID"_s, tenantID}};
        if (certify) post(u"/api/accvoucher/certainchange"_s, ids);
        if (voidIt) post(u"/api/accvoucher/delete"_s, ids);
        return id;
    };
    QVERIFY(voucher(QDateTime(day1, QTime(9, 0)), 3, {{la, 1000, 0}, {lb, 0, 1000}}, true, false) > 0);
    QVERIFY(voucher(QDateTime(day2, QTime(23, 30)), 3, {{la, 300, 0}, {lb, 0, 300}}, true, false) > 0);
    QVERIFY(voucher(QDateTime(day1, QTime(11, 0)), 2, {{lb, 50, 0}, {la, 0, 50}}, false, false) > 0);
    QVERIFY(voucher(QDateTime(day2, QTime(10, 0)), 3, {{la, 7777, 0}, {lb, 0, 7777}}, false, true) > 0);
    QVERIFY(numbers.size() == 4 && !numbers.contains(0));
    const qint64 lowest = *std::min_element(numbers.begin(), numbers.end());
    const qint64 highest = *std::max_element(numbers.begin(), numbers.end());

    AccountReviewRepository review(ApiClient::sharedPointer());
    const auto browse = [&](BrowsFilters filters, int masterLevel, int masterCode) {
        auto params = refreshData(filters, tenantID, masterLevel, masterCode);
        return awaitTask(review.brows(*params));
    };
    BrowsFilters fixtureOnly;
    fixtureOnly.fromNumber = QString::number(lowest);
    fixtureOnly.toNumber = QString::number(highest);
    fixtureOnly.stateIndex = 1;

    struct Case {
        const char* name;
        std::function<void(BrowsFilters&)> narrow;
        Sums a;
        Sums b;
    };
    const QList<Case> cases{
        {"every state and type", [](BrowsFilters&) {}, {1300, 50}, {50, 1300}},
        {"certified only", [](BrowsFilters& f) { f.stateIndex = 0; }, {1300, 0}, {0, 1300}},
        {"opening vouchers only", [](BrowsFilters& f) { f.voucherTypes = {2}; }, {0, 50}, {50, 0}},
        {"day 2 only: the voucher late on the end date counts",
         [&](BrowsFilters& f) { f.fromDate = f.toDate = QDateTime(day2, QTime(0, 0)); },
         {300, 0},
         {0, 300}},
        {"day 1 only",
         [&](BrowsFilters& f) { f.fromDate = f.toDate = QDateTime(day1, QTime(0, 0)); },
         {1000, 50},
         {50, 1000}},
        {"the first number only",
         [&](BrowsFilters& f) { f.toNumber = QString::number(lowest); },
         {1000, 0},
         {0, 1000}},
    };
    for (const Case& c : cases) {
        BrowsFilters filters = fixtureOnly;
        c.narrow(filters);
        const auto master = browse(filters, 0, -1);
        const auto rowA = sumsOf(master, a);
        const auto rowB = sumsOf(master, b);
        QVERIFY2(rowA && rowB, c.name);
        QVERIFY2(
            rowA->debit == c.a.debit && rowA->credit == c.a.credit,
            qPrintable(u"%1: A %2/%3"_s.arg(QString::fromUtf8(c.name)).arg(rowA->debit).arg(rowA->credit)));
        QVERIFY2(
            rowB->debit == c.b.debit && rowB->credit == c.b.credit,
            qPrintable(u"%1: B %2/%3"_s.arg(QString::fromUtf8(c.name)).arg(rowB->debit).arg(rowB->credit)));
        // The children of a master row add up to it, under the same filters.
        for (const int top : {a, b}) {
            Sums children;
            for (const auto& child : browse(filters, 1, top)) {
                children.debit += child->sumDebit;
                children.credit += child->sumCredit;
            }
            const Sums parent = *sumsOf(master, top);
            QVERIFY2(children.debit == parent.debit && children.credit == parent.credit, c.name);
        }
    }
    // masterCode 0 lists the same top level as -1.
    QCOMPARE(browse(fixtureOnly, 0, 0).size(), browse(fixtureOnly, 0, -1).size());

    // The tree's sums for A and La: all lines of the book, as browse with
    // every state and no other filter, and as the balance sheet's row.
    BrowsFilters all;
    all.stateIndex = 1;
    const auto everything = browse(all, 0, -1);
    // The tree's nodes of A and B with the sums as they are now, and their leaves.
    std::shared_ptr<AccountNode> treeA;
    std::shared_ptr<AccountNode> treeB;
    for (const auto& group : level(nullptr))
        for (const auto& top : group->hasChild ? level(group) : QList<std::shared_ptr<AccountNode>>{}) {
            if (top->nodeCode == a) treeA = top;
            if (top->nodeCode == b) treeB = top;
        }
    QVERIFY(treeA && treeB);
    QCOMPARE(treeA->sumDebit.value_or(0), sumsOf(everything, a)->debit);
    QCOMPARE(treeA->sumCredit.value_or(0), sumsOf(everything, a)->credit);
    QCOMPARE(treeB->sumDebit.value_or(0), sumsOf(everything, b)->debit);
    QCOMPARE(treeB->sumCredit.value_or(0), sumsOf(everything, b)->credit);
    AccountingBalanceId bookID;
    bookID.tenantID = tenantID;
    bookID.fiscalYearID = fiscalYearID;
    const auto balanceRows = awaitTask(review.loadBalance(bookID)).rows;
    // A leaf under a balance sheet group is one row with the tree's sums; a
    // leaf under profit and loss is no row. The two groups cannot both be
    // profit and loss in the demo chart.
    int listed = 0;
    for (auto leaf : {treeA, treeB}) {
        while (leaf->hasChild) leaf = level(leaf).first();
        for (const auto& row : balanceRows) {
            if (row->accountID != leaf->nodeCode) continue;
            ++listed;
            QCOMPARE(row->sumDebit, leaf->sumDebit.value_or(0));
            QCOMPARE(row->sumCredit, leaf->sumCredit.value_or(0));
        }
    }
    QVERIFY(listed >= 1);

    // The balance sheet of the demo book: six sections, and it balances.
    const BalanceSheet sheet = buildBalanceSheet(balanceRows);
    QCOMPARE(sheet.sections.size(), 6);
    QVERIFY2(qAbs(sheet.totalAssets() - sheet.totalLiabilitiesAndEquity()) < 0.5,
             qPrintable(u"%1 against %2"_s.arg(sheet.totalAssets()).arg(sheet.totalLiabilitiesAndEquity())));
}

void AccountReviewE2eTest::screensTellWhenTheServerIsOutOfReachAndRecover() {
    KezServerProcess server(KezServerProcess::Options{.demo = true});
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    ShellFixture shell;
    QMainWindow window;
    AppNavigator* navigator = signInDemo(shell, server, window);
    QVERIFY(navigator);
    auto session = shell.app().get<SessionCubit>();
    const int tenantID = session->state().tenant()->tenantID;
    const int fiscalYearID = session->state().year->fiscalYearID;

    navigator->replace(u"brows_accounts"_s);
    QTRY_VERIFY_WITH_TIMEOUT(navigator->currentScreen()->findChild<BrowsAccountsScreen*>(), 10000);
    auto* screen = navigator->currentScreen()->findChild<BrowsAccountsScreen*>();
    QTRY_VERIFY_WITH_TIMEOUT(!screen->masterTable()->rows().isEmpty() && screen->masterPage() == 0, 15000);
    const qsizetype topLevel = screen->masterTable()->rows().size();
    // The band totals are the sums of the master rows; a book whose vouchers
    // balance shows equal debit and credit.
    QCOMPARE(screen->totalDebitText().section(u' ', -1), screen->totalCreditText().section(u' ', -1));

    ShellFixture::pointClientAt(u"https://127.0.0.1:1"_s, server.caCertificate());
    ApiClient::shared().setScope(tenantID, fiscalYearID);
    screen->showButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!screen->masterFailureText().isEmpty(), 30000);
    QVERIFY(screen->masterRetryButton()->isVisible());
    ShellFixture::pointClientAt(server.baseUrl(), server.caCertificate());
    ApiClient::shared().setScope(tenantID, fiscalYearID);
    screen->showButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(screen->masterPage() == 0 && screen->masterFailureText().isEmpty(), 15000);
    QCOMPARE(screen->masterTable()->rows().size(), topLevel);

    // The balance sheet of the demo book: six sections, and it balances.
    navigator->replace(u"accounting_balance"_s);
    QTRY_VERIFY_WITH_TIMEOUT(navigator->currentScreen()->findChild<AccountingBalanceScreen*>(), 10000);
    auto* balance = navigator->currentScreen()->findChild<AccountingBalanceScreen*>();
    // The demo vouchers put rows on both sides.
    QTRY_VERIFY_WITH_TIMEOUT(!balance->isShowingProgress() && !balance->rowTexts(11).isEmpty(), 15000);
    QVERIFY(!balance->rowTexts(17).isEmpty());
    QCOMPARE(balance->sectionTitles().size(), 6);
    const qint64 assets = balance->sheet().totalAssets();
    QVERIFY(assets > 0);
    QVERIFY2(assets == balance->sheet().totalLiabilitiesAndEquity(),
             qPrintable(u"%1 against %2"_s.arg(assets).arg(balance->sheet().totalLiabilitiesAndEquity())));
    ShellFixture::pointClientAt(u"https://127.0.0.1:1"_s, server.caCertificate());
    ApiClient::shared().setScope(tenantID, fiscalYearID);
    balance->reloadButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!balance->failureText().isEmpty(), 30000);
    QCOMPARE(balance->sheet().totalAssets(), assets);  // the sheet on show stays
    ShellFixture::pointClientAt(server.baseUrl(), server.caCertificate());
    ApiClient::shared().setScope(tenantID, fiscalYearID);
    balance->reloadButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(balance->failureText().isEmpty() && !balance->isShowingProgress(), 15000);
    QCOMPARE(balance->sheet().totalAssets(), assets);
}

namespace {

// The balance screen on top, once it shows a loaded sheet.
AccountingBalanceScreen* balanceOnTop(AppNavigator& navigator) {
    auto* screen = navigator.currentScreen()->findChild<AccountingBalanceScreen*>();
    return screen && !screen->isShowingProgress() && !screen->rowTexts(11).isEmpty() ? screen : nullptr;
}

// Picks, through the picker's search modal, the account the text finds first.
int pickThroughModal(KEZSearch* picker, const QString& text) {
    QTest::mouseClick(picker->searchButton(), Qt::LeftButton);
    KEZSearchModal* modal = picker->modal();
    if (!modal || !QTest::qWaitForWindowExposed(modal)) return 0;
    modal->queryEdit()->clear();       // the box opens on the last text searched
    modal->queryEdit()->insert(text);  // typed as a Persian keyboard would
    const auto first = [&] {
        return modal->rows()->rowCount() > 0
                   ? std::dynamic_pointer_cast<AccountingCode>(modal->rows()->rowAt(0).record)
                   : nullptr;
    };
    // The rows of the whole text, not of a prefix typed on the way.
    if (!QTest::qWaitFor([&] { return first() && first()->accountName.contains(text); }, 10000)) return 0;
    const auto account = first();
    QTableView* table = modal->table();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(modal->rows()->index(0, 1)).center());
    return account ? account->accountID : 0;
}

QList<int> idsOf(const KEZSearchController* line) {
    QList<int> ids;
    for (const auto& record : line->selectedItems())
        if (const auto account = std::dynamic_pointer_cast<AccountingCode>(record))
            ids.append(account->accountID);
    return ids;
}

}  // namespace

// The layout dialog: accounts picked per line through the search component,
// saved, the reply's rows on show, and the saved layout shown when the screen
// opens again; "recalculate" loads the figures again.
void AccountReviewE2eTest::balanceLayoutIsPickedSavedAndShownAgain() {
    KezServerProcess server(KezServerProcess::Options{.demo = true});
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    ShellFixture shell;
    QMainWindow window;
    AppNavigator* navigator = signInDemo(shell, server, window);
    QVERIFY(navigator);
    navigator->replace(u"accounting_balance"_s);
    QTRY_VERIFY_WITH_TIMEOUT(balanceOnTop(*navigator), 15000);
    AccountingBalanceScreen* balance = balanceOnTop(*navigator);
    const auto bloc = shell.app().get<AccountingBalanceBloc>();

    // Recalculate asks for the figures again and opens no window.
    bool reloading = false;
    QObject watch;
    bloc->subscribe(&watch, [&](const auto&, const auto& next) { reloading |= next.isLoading; });
    QTest::mouseClick(balance->recalculateButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(reloading && !bloc->state().isLoading, 15000);
    QVERIFY(!QApplication::activeModalWidget());

    QTest::mouseClick(balance->saveButton(), Qt::LeftButton);
    BalanceLayoutDialog* dialog = balance->layoutDialog();
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QCOMPARE(dialog->pickers().size(), 21);
    // Two accounts on the first line, in the order picked; one on the second column's first.
    const int cash = pickThroughModal(dialog->pickers()[0], u"صندوق"_s);
    QVERIFY(cash);
    QTRY_COMPARE(idsOf(balance->lineSelections()[0]), QList<int>{cash});
    const int bank = pickThroughModal(dialog->pickers()[0], u"بانک"_s);
    QVERIFY(bank && bank != cash);
    QTRY_COMPARE(idsOf(balance->lineSelections()[0]), (QList<int>{cash, bank}));
    const int capital = pickThroughModal(dialog->pickers()[11], u"سرمایه"_s);
    QVERIFY(capital);
    QTRY_COMPARE(idsOf(balance->lineSelections()[11]), QList<int>{capital});
    QCOMPARE(dialog->pickers()[0]->clearButtons().size(), 2);

    const QPointer<BalanceLayoutDialog> open(dialog);
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!open && !bloc->state().isLoading, 15000);
    QVERIFY2(bloc->state().failure.isEmpty(), qPrintable(bloc->state().failure));
    QVERIFY(!balance->rowTexts(11).isEmpty());  // the reply's rows

    // Opened again, the screen shows the stored layout in the dialog.
    navigator->replace(u"dashboar"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!navigator->currentScreen()->findChild<AccountingBalanceScreen*>(), 10000);
    navigator->replace(u"accounting_balance"_s);
    QTRY_VERIFY_WITH_TIMEOUT(balanceOnTop(*navigator), 15000);
    balance = balanceOnTop(*navigator);
    QTRY_COMPARE(idsOf(balance->lineSelections()[0]), (QList<int>{cash, bank}));
    QCOMPARE(idsOf(balance->lineSelections()[11]), QList<int>{capital});
    for (int i : {1, 10, 12, 20}) QVERIFY(balance->lineSelections()[i]->selectedItems().isEmpty());
    QTest::mouseClick(balance->saveButton(), Qt::LeftButton);
    QVERIFY(balance->layoutDialog());
    QCOMPARE(balance->layoutDialog()->pickers()[0]->clearButtons().size(), 2);
    balance->layoutDialog()->reject();

    // Another book chosen while the sheet is open: the sheet of that book, empty.
    const auto session = shell.app().get<SessionCubit>();
    const auto repository = shell.app().fiscalYearRepository();
    const auto created = awaitTask(repository->create(session->state().tenant()->tenantID));
    QVERIFY(created.obj);
    // Beside the demo's book: its own name and a range of its own.
    created.obj->name = u"دفتر دوم ترازنامه"_s;
    created.obj->startDate = QDateTime(QDate(2090, 3, 21), QTime(0, 0));
    created.obj->endDate = QDateTime(QDate(2091, 3, 20), QTime(23, 59, 59));
    const auto stored = awaitTask(repository->insert(created.obj));
    QVERIFY2(stored.succeded && stored.obj, qPrintable(stored.message));
    session->add(ChooseRole{.role = session->state().role,
                            .book = std::make_shared<AccountingFiscalYear>(*stored.obj)});
    QTRY_VERIFY_WITH_TIMEOUT(
        session->state().year && session->state().year->fiscalYearID == stored.obj->fiscalYearID, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!balance->isShowingProgress() && balance->rowTexts(11).isEmpty(), 15000);
    QVERIFY(balance->failureText().isEmpty());
    QCOMPARE(balance->sheet().totalAssets(), 0.0);
}

QTEST_MAIN(AccountReviewE2eTest)
#include "account_review_e2e_test.moc"
