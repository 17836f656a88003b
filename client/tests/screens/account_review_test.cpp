// The account browse screen, its table and the balance sheet over a scripted
// server: the footer and pager, the keys, the detail asked with the master's
// filters, page keys that leave the master list alone, failures said with a
// way to ask again, and the six sections with their totals.
#include <QCheckBox>
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QtTest>
#include <algorithm>

#include "app_routes.h"
#include "app_style.h"
#include "blocs/accounting_balance/accounting_balance_screen.h"
#include "blocs/accounting_balance/accounting_balance_texts.h"
#include "blocs/accounting_balance/balance_layout_dialog.h"
#include "blocs/brows_accounts/brows_accounts_screen.h"
#include "blocs/brows_accounts/brows_accounts_texts.h"
#include "blocs/brows_accounts/brows_filter_panel.h"
#include "blocs/brows_accounts_tree/brows_accounts_tree_screen.h"
#include "blocs/search/kezsearch_bloc.h"
#include "blocs/session/session_cubit.h"
#include "components/search/kezsearch_controller.h"
#include "components/search/kezsearch_screen.h"
#include "components/widgets/accounting_code_brows_table.h"
#include "components/widgets/app_snack.h"
#include "components/widgets/brows_table_texts.h"
#include "components/widgets/custom_dropdown.h"
#include "components/widgets/labeled_textbox.h"
#include "components/widgets/table_paging_controller.h"
#include "shell_fixture.h"

using namespace Qt::StringLiterals;

namespace {

// Turns a UTF-16 text constant, such as the Texts members used below, into a QString, so the
// screens' strings can be compared with QCOMPARE.
QString t(const char16_t* text) {
    return QString::fromUtf16(text);
}

// Nine relative column weights, handed to each AccountingCodeBrowsTable built here, so every table
// case lays out the same columns.
const QList<double> kWeights{5, 20, 30, 30, 20, 20, 20, 20, 30};

// Builds a row in memory whose texts all derive from code. For example, 101 gives accountCode
// "101", fullAccountCode "1/101" and fullAccountName "n101", with the parent name fixed at "g".
std::shared_ptr<AccountBrows> browsRow(int code, double debit, double credit) {
    auto row = std::make_shared<AccountBrows>();
    row->accountingCode = code;
    row->accountCode = QString::number(code);
    row->fullAccountCode = u"1/"_s + QString::number(code);
    row->fullAccountName = u"n"_s + QString::number(code);
    row->parentAccountName = u"g"_s;
    row->sumDebit = debit;
    row->sumCredit = credit;
    return row;
}

// Rows with codes 100 upwards, a debit of 10 × (i + 1) and no credit. For example, n = 3 gives
// codes 100, 101 and 102 with debits 10, 20 and 30.
QList<std::shared_ptr<AccountBrows>> browsRows(int n) {
    QList<std::shared_ptr<AccountBrows>> rows;
    for (int i = 0; i < n; ++i) rows.append(browsRow(100 + i, 10.0 * (i + 1), 0));
    return rows;
}

// A successful browse reply with n rows: code 100 + i, debit 10 × (i + 1) and a credit of 5 on
// each row. Three rows thus sum to a debit of 60 and a credit of 15, which the browse test checks
// in the band totals.
QByteArray browsReply(int n) {
    QByteArray rows;
    for (int i = 0; i < n; ++i) {
        if (i) rows += ',';
        rows += R"({"accountingCode":)" + QByteArray::number(100 + i) +
                R"(,"accountCode":"1","accountName":"n",)"
                R"("accountDescription":null,"hasChild":true,"fullAccountCode":"1","fullAccountName":"n",)"
                R"("parentTypeCode":null,"parentAccountCode":null,"parentAccountName":"g","sumDebit":)" +
                QByteArray::number(10 * (i + 1)) + R"(,"sumCredit":5})";
    }
    return R"({"succeded":true,"message":"","obj":[)" + rows + "]}";
}

// Picks the fixture's recorded requests for one route and parses each body as a JSON object, kept
// in recorded order. A body that is not a JSON object yields an empty object.
QList<QJsonObject> bodiesOf(ShellFixture& shell, const QString& route) {
    QList<QJsonObject> bodies;
    for (const auto& [r, body] : shell.requests())
        if (r == route) bodies.append(QJsonDocument::fromJson(body).object());
    return bodies;
}

// Counts browse requests whose masterLevel equals level. toInt reads a missing key as 0, so such a
// body counts as a master request.
int countLevel(ShellFixture& shell, int level) {
    int n = 0;
    for (const auto& body : bodiesOf(shell, u"POST /api/accvoucher/brows"_s))
        if (body.value(u"masterLevel"_s).toInt() == level) ++n;
    return n;
}

// The row of the view at a whole-list index on the page shown.
QRect rectOfRow(AccountingCodeBrowsTable& table, int pageRow, int column = 2) {
    // visualRect gives viewport coordinates, which is what the mouse helpers expect when they are
    // aimed at the view's viewport.
    return table.view()->visualRect(table.model()->index(pageRow, column));
}

}  // namespace

// Each private slot runs as its own QtTest case and builds its own table, screen or fixture, so no
// case depends on another's state.
class AccountReviewTest : public QObject {
    Q_OBJECT

private slots:
    void tableFooterPagerAndFigures();
    // Supplies the rows for the data-driven tableKeys case; each row gives the list size, the
    // starting row, the key and the expected outcome.
    void tableKeys_data();
    void tableKeys();
    void tableActionButtons();
    void browseSendsMasterCodesAndTheDetailWithTheMasterFilters();
    void pageKeysOnTheMasterLoadOnlyTheDetail();
    void browseFailuresAreSaidAndRetried();
    void aVoucherNumberBeyond64BitsIsSaid();
    void theTreeButtonOpensTheBooksTree();
    void balanceSheetShowsSectionsGroupsAndTotals();
    void balanceFailureIsSaidAndRetried();
    void anEmptyLayoutIsNotSaved();
};

void AccountReviewTest::tableFooterPagerAndFigures() {
    TablePagingController paging;
    // The paging controller is handed to the table, and the test reads the row count, page index
    // and page size back from it after each step.
    AccountingCodeBrowsTable table(&paging, kWeights, 48, 56);
    table.resize(1000, 600);
    table.show();
    // Empty: one page, zero totals.
    QCOMPARE(table.pageButtons().size(), 1);
    QCOMPARE(table.rowCountText(), t(BrowsTableTexts::rowCount) + u"0"_s);

    // With 41 rows and a page of 20, there are ceil(41 / 20) = 3 page buttons, and the model holds
    // only the 20 rows of the first page.
    auto rows = browsRows(41);
    // Replaces the first two rows so the remaining columns show both cases. 1500 debit against 400
    // credit leaves 1,100 debit and 0 credit, while 70 against 70 leaves zero on both sides.
    rows[0] = browsRow(1, 1500, 400);
    rows[1] = browsRow(2, 70, 70);
    table.setRows(rows);
    QCOMPARE(paging.rowCount(), 41);
    QCOMPARE(table.rowCountText(), t(BrowsTableTexts::rowCount) + u"41"_s);
    QCOMPARE(table.pageButtons().size(), 3);
    QCOMPARE(table.model()->rowCount(), 20);
    // The expected debit is summed from the rows themselves: 1500 + 70 plus 10 × (3 + … + 41) =
    // 8580, which gives 10150. The credit is 400 + 70 = 470.
    double debit = 0;
    double credit = 0;
    for (const auto& row : rows) {
        debit += row->sumDebit;
        credit += row->sumCredit;
    }
    // The debit total is expected as a whole number with English thousands separators, for example
    // "10,150".
    QCOMPARE(table.totalDebitText(),
             t(BrowsTableTexts::sumDebit) + QLocale(QLocale::English).toString(qint64(debit)));
    QCOMPARE(table.totalCreditText(), t(BrowsTableTexts::sumCredit) + u"470"_s);
    // Reads a cell's display text from the current page of the model.
    const auto cell = [&](int r, int c) { return table.model()->index(r, c).data().toString(); };
    QCOMPARE(cell(0, AccountBrowsTableModel::number), u"1"_s);
    QCOMPARE(cell(0, AccountBrowsTableModel::debit), u"1,500"_s);
    QCOMPARE(cell(0, AccountBrowsTableModel::remainingDebit), u"1,100"_s);
    QCOMPARE(cell(0, AccountBrowsTableModel::remainingCredit), u"0"_s);
    QCOMPARE(cell(1, AccountBrowsTableModel::remainingDebit), u"0"_s);
    QCOMPARE(cell(1, AccountBrowsTableModel::remainingCredit), u"0"_s);
    QCOMPARE(table.model()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(),
             t(BrowsTableTexts::accountName));

    // The last page holds the 41st row, numbered as in the whole list.
    table.pageButtons()[2]->click();
    // Page indices count from 1, so the third button lands on page 3.
    QCOMPARE(paging.pageIndex(), 3);
    QCOMPARE(table.model()->rowCount(), 1);
    QCOMPARE(cell(0, AccountBrowsTableModel::number), u"41"_s);
    QCOMPARE(table.pageText(), t(BrowsTableTexts::page) + u"3"_s + t(BrowsTableTexts::of) + u"3"_s);
    // On the last page the forward button is disabled.
    QVERIFY(!table.forwardButton()->isEnabled());
    table.backButton()->click();
    QCOMPARE(paging.pageIndex(), 2);
    // A page size of 50: one page, back on page 1.
    table.pageSizeBox()->setCurrentIndex(2);
    emit table.pageSizeBox()->activated(2);
    QCOMPARE(paging.pageSize(), 50);
    // A change of page size sends the pager back to page 1, where all 41 rows now fit.
    QCOMPARE(paging.pageIndex(), 1);
    QCOMPARE(table.pageButtons().size(), 1);
    QCOMPARE(table.model()->rowCount(), 41);
}

void AccountReviewTest::tableKeys_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("start");  // -1: no row selected
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("ctrl");
    QTest::addColumn<int>("selected");   // -1: none
    QTest::addColumn<QString>("calls");  // "s<index>" per single-tap call
    QTest::addColumn<int>("page");
    // The page step is 5 rows in these rows. Page down from 2 of 5 clamps to row 4, page up from 3
    // clamps to 0, and page down from 18 reaches 23, which lies on page 2.
    QTest::newRow("down") << 5 << 1 << int(Qt::Key_Down) << false << 2 << u"s2"_s << 1;
    // Down on the last row clears the selection without a call, while Up on the first row selects
    // it again and reports it.
    QTest::newRow("down on the last row: none") << 5 << 4 << int(Qt::Key_Down) << false << -1 << u""_s << 1;
    QTest::newRow("up on the first row: it again") << 5 << 0 << int(Qt::Key_Up) << false << 0 << u"s0"_s << 1;
    QTest::newRow("ctrl+down moves too") << 5 << 1 << int(Qt::Key_Down) << true << 2 << u"s2"_s << 1;
    QTest::newRow("page down past the end: the last row, as a single tap")
        << 5 << 2 << int(Qt::Key_PageDown) << false << 4 << u"s4"_s << 1;
    QTest::newRow("page up below 0: the first")
        << 5 << 3 << int(Qt::Key_PageUp) << false << 0 << u"s0"_s << 1;
    QTest::newRow("page down across a page of 20 turns the page")
        << 30 << 18 << int(Qt::Key_PageDown) << false << 23 << u"s23"_s << 2;
    // Ctrl with page down turns the page and leaves nothing selected.
    QTest::newRow("ctrl+page down: next page, no selection")
        << 30 << 3 << int(Qt::Key_PageDown) << true << -1 << u""_s << 2;
    QTest::newRow("keys without a selection do nothing")
        << 5 << -1 << int(Qt::Key_Down) << false << -1 << u""_s << 1;
    // Delete keeps the selection and makes no call.
    QTest::newRow("delete does nothing") << 5 << 2 << int(Qt::Key_Delete) << false << 2 << u""_s << 1;
}

void AccountReviewTest::tableKeys() {
    QFETCH(int, rows);
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(bool, ctrl);
    QFETCH(int, selected);
    QFETCH(QString, calls);
    QFETCH(int, page);
    TablePagingController paging;
    AccountingCodeBrowsTable table(&paging, kWeights, 48, 56);
    table.resize(1000, 700);
    table.show();
    // The list is kept so the callbacks can map a row back to its place. indexOf compares the
    // pointers the shared_ptrs hold, so a row the table passes back is found by identity, and
    // yields -1 if it is not one of these rows.
    const auto list = browsRows(rows);
    table.setRows(list);
    QStringList seen;
    table.setOnRowSelected(
        [&](std::shared_ptr<AccountBrows> row) { seen.append(u"s"_s + QString::number(list.indexOf(row))); });
    table.setOnRowDoubleTap(
        [&](std::shared_ptr<AccountBrows> row) { seen.append(u"d"_s + QString::number(list.indexOf(row))); });
    // _startEdit selects the starting row. Any callback that selection fires is dropped by the
    // clear that follows, so only the key's own calls are compared.
    if (start >= 0) table._startEdit(start, false);
    seen.clear();
    QTest::keyClick(table.view(), Qt::Key(key), ctrl ? Qt::ControlModifier : Qt::NoModifier);
    // selectedIndex is optional; -1 stands for no selection, matching the data rows.
    QCOMPARE(table.selectedIndex().value_or(-1), selected);
    // The calls are joined with commas, for example "s2", or an empty string when the key made
    // none.
    QCOMPARE(seen.join(u','), calls);
    QCOMPARE(paging.pageIndex(), page);
}

void AccountReviewTest::tableActionButtons() {
    TablePagingController paging;
    AccountingCodeBrowsTable table(&paging, kWeights, 48, 56);
    table.resize(1000, 600);
    table.show();
    const auto list = browsRows(3);
    table.setRows(list);
    int singles = 0;
    int doubles = 0;
    table.setOnRowSelected([&](auto) { ++singles; });
    table.setOnRowDoubleTap([&](auto) { ++doubles; });
    // Waits for the window to be shown so visualRect and the mouse clicks use real geometry.
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    QTest::mouseClick(table.view()->viewport(), Qt::LeftButton, {}, rectOfRow(table, 1).center());
    QCOMPARE(table.selectedIndex().value_or(-1), 1);
    QCOMPARE(singles, 1);
    // The selected row is flagged through the model's selectedRole and painted with the
    // selected-row background colour.
    QVERIFY(table.model()->index(1, 0).data(AccountBrowsTableModel::selectedRole).toBool());
    QCOMPARE(table.model()->index(1, 0).data(Qt::BackgroundRole).value<QBrush>().color(),
             AppColors::rowSelected);
    // A double click on row 2 both selects it and makes one double-tap call.
    QTest::mouseDClick(table.view()->viewport(), Qt::LeftButton, {}, rectOfRow(table, 2).center());
    QCOMPARE(table.selectedIndex().value_or(-1), 2);
    QCOMPARE(doubles, 1);
    // The edit button selects a plain row; the selected row's buttons end the selection.
    table.actionClicked(0, true);
    QCOMPARE(table.selectedIndex().value_or(-1), 0);
    table.actionClicked(0, false);
    QVERIFY(!table.selectedIndex());
    table.actionClicked(1, false);  // no button there on a plain row
    QVERIFY(!table.selectedIndex());
    // A plain row offers only "ویرایش": no delete button without a delete.
    QCOMPARE(table.model()->index(1, AccountBrowsTableModel::actions).data(Qt::ToolTipRole).toString(),
             t(BrowsTableTexts::edit));
}

void AccountReviewTest::browseSendsMasterCodesAndTheDetailWithTheMasterFilters() {
    ShellFixture shell;
    // Every browse request, master or detail alike, gets this same three-row reply, so the detail
    // table also fills with three rows.
    shell.setReply(u"POST /api/accvoucher/brows"_s, {200, browsReply(3)});
    QVERIFY(shell.start());
    BrowsAccountsScreen screen(browsAccountsServices(shell.app()));
    screen.resize(1200, 800);
    screen.show();
    // QTRY polls while running the event loop, for up to 10 seconds, until the reply has filled
    // the master table.
    QTRY_COMPARE_WITH_TIMEOUT(screen.masterTable()->rows().size(), 3, 10000);
    QCOMPARE(screen.tenantLabel()->text(), t(BrowsAccountsTexts::noTenant));
    auto bodies = bodiesOf(shell, u"POST /api/accvoucher/brows"_s);
    QCOMPARE(bodies.size(), 1);
    // The first master request goes out with the starting values: master code, level and tenant
    // all 0, no from-number and a voucher state of true.
    QCOMPARE(bodies[0].value(u"masterCode"_s).toInt(), 0);
    QCOMPARE(bodies[0].value(u"masterLevel"_s).toInt(), 0);
    QCOMPARE(bodies[0].value(u"tenantID"_s).toInt(), 0);
    QVERIFY(bodies[0].value(u"fromNumber"_s).isNull());
    QCOMPARE(bodies[0].value(u"voucherState"_s).toBool(), true);
    // Band totals are the sums of the master rows: 10 + 20 + 30 and 3 × 5.
    QVERIFY(screen.totalDebitText().endsWith(u"60"_s));
    QVERIFY(screen.totalCreditText().endsWith(u"15"_s));
    // The detail is hidden until a master row is chosen.
    QVERIFY(!screen.slaveShown());

    // The filters change after the master list came; the detail keeps to it.
    screen.filterPanel()->fromNumberBox()->setText(u"5"_s);
    screen.filterPanel()->stateBox()->setText(u"1"_s);
    // After this toggle the next master request carries three voucher types, while the detail
    // asked below still carries the four of the earlier master request.
    screen.filterPanel()->toggleType(3);
    // Row 1 of the master list has code 101, since the reply's codes start at 100.
    QTest::mouseClick(screen.masterTable()->view()->viewport(), Qt::LeftButton, {},
                      rectOfRow(*screen.masterTable(), 1).center());
    QTRY_COMPARE_WITH_TIMEOUT(countLevel(shell, 1), 1, 10000);
    QTRY_VERIFY(screen.slaveShown() && screen.slaveTable()->rows().size() == 3);
    bodies = bodiesOf(shell, u"POST /api/accvoucher/brows"_s);
    const QJsonObject detail = bodies.last();
    QCOMPARE(detail.value(u"masterLevel"_s).toInt(), 1);
    QCOMPARE(detail.value(u"masterCode"_s).toInt(), 101);
    // The detail ignores the edited boxes: no from-number and a state of true, as in the master
    // request that filled the list.
    QVERIFY(detail.value(u"fromNumber"_s).isNull());
    QCOMPARE(detail.value(u"voucherState"_s).toBool(), true);
    QCOMPARE(detail.value(u"voucherType"_s).toArray().size(), 4);

    // The show button asks for the master list with the filters as they are now.
    screen.showButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(countLevel(shell, 0), 2, 10000);
    bodies = bodiesOf(shell, u"POST /api/accvoucher/brows"_s);
    // The master request sent by the show button carries a master code of -1, unlike the 0 sent at
    // start.
    QCOMPARE(bodies.last().value(u"masterCode"_s).toInt(), -1);
    QCOMPARE(bodies.last().value(u"fromNumber"_s).toInt(), 5);
    // The state box set to "1" is expected to be sent as a voucher state of false.
    QCOMPARE(bodies.last().value(u"voucherState"_s).toBool(), false);
    QCOMPARE(bodies.last().value(u"voucherType"_s).toArray(), (QJsonArray{2, 5, 7}));
    // A detail asked now comes with those new filters.
    QTRY_VERIFY(screen.masterPage() == 0);
    screen.masterTable()->_startEdit(0, false);
    QTRY_COMPARE_WITH_TIMEOUT(countLevel(shell, 1), 2, 10000);
    QCOMPARE(bodiesOf(shell, u"POST /api/accvoucher/brows"_s).last().value(u"fromNumber"_s).toInt(), 5);
}

void AccountReviewTest::pageKeysOnTheMasterLoadOnlyTheDetail() {
    ShellFixture shell;
    // Twelve rows, codes 100 to 111, so the page-down steps of 5 rows stay on one page.
    shell.setReply(u"POST /api/accvoucher/brows"_s, {200, browsReply(12)});
    QVERIFY(shell.start());
    BrowsAccountsScreen screen(browsAccountsServices(shell.app()));
    screen.resize(1200, 800);
    screen.show();
    QTRY_COMPARE_WITH_TIMEOUT(screen.masterTable()->rows().size(), 12, 10000);
    // Selects row 0, which is code 100, and waits for its detail to be requested.
    screen.masterTable()->_startEdit(0, false);
    QTRY_COMPARE_WITH_TIMEOUT(countLevel(shell, 1), 1, 10000);
    QTRY_VERIFY(!screen.slaveTable()->rows().isEmpty());
    // Page down from row 0 moves 5 rows to row 5, which is code 105.
    QTest::keyClick(screen.masterTable()->view(), Qt::Key_PageDown);
    QCOMPARE(screen.masterTable()->selectedIndex().value_or(-1), 5);
    // Page down reaches row 10 (code 110) and page up returns to row 5. Together with the first
    // detail, this makes four detail requests: 100, 105, 110 and 105.
    QTest::keyClick(screen.masterTable()->view(), Qt::Key_PageDown);
    QTest::keyClick(screen.masterTable()->view(), Qt::Key_PageUp);
    QCOMPARE(screen.masterTable()->selectedIndex().value_or(-1), 5);
    QTRY_COMPARE_WITH_TIMEOUT(countLevel(shell, 1), 4, 10000);
    // The pause gives a stray master request time to be recorded before the count.
    QTest::qWait(200);
    QCOMPARE(countLevel(shell, 0), 1);  // the master list was never asked again
    // Down, down, up: the details of 105, 110 and 105 again. The requests
    // travel on connections of their own, so they may arrive in any order.
    const auto bodies = bodiesOf(shell, u"POST /api/accvoucher/brows"_s);
    // The last three recorded bodies are the three key-driven details. Sorting them makes the
    // comparison independent of the order in which they arrived.
    QVERIFY(bodies.size() >= 3);
    QList<int> lastThree;
    for (qsizetype i = bodies.size() - 3; i < bodies.size(); ++i)
        lastThree.append(bodies[i].value(u"masterCode"_s).toInt());
    std::sort(lastThree.begin(), lastThree.end());
    QCOMPARE(lastThree, (QList<int>{105, 105, 110}));
    QCOMPARE(screen.masterTable()->rows().size(), 12);
}

void AccountReviewTest::browseFailuresAreSaidAndRetried() {
    ShellFixture shell;
    // A 500 reply whose body carries a server message; the test expects that message to appear in
    // the failure text.
    shell.setReply(u"POST /api/accvoucher/brows"_s,
                   {500, R"({"succeded":false,"message":"پایگاه داده در دسترس نیست","obj":null})"});
    QVERIFY(shell.start());
    BrowsAccountsScreen screen(browsAccountsServices(shell.app()));
    screen.resize(1200, 800);
    screen.show();
    // Page 2 is the master's failure page.
    QTRY_COMPARE_WITH_TIMEOUT(screen.masterPage(), 2, 10000);
    QVERIFY(screen.masterFailureText().startsWith(t(BrowsAccountsTexts::failedPrefix)));
    QVERIFY(screen.masterFailureText().contains(u"پایگاه داده"_s));
    QVERIFY(screen.masterRetryButton()->isVisible());

    // The reply is swapped before the retry, so the retry gets two rows and the list page comes
    // back with no failure text.
    shell.setReply(u"POST /api/accvoucher/brows"_s, {200, browsReply(2)});
    screen.masterRetryButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(screen.masterPage(), 0, 10000);
    QCOMPARE(screen.masterTable()->rows().size(), 2);
    QVERIFY(screen.masterFailureText().isEmpty());

    // A failed detail is said under the master list, which stays usable.
    shell.setReply(u"POST /api/accvoucher/brows"_s, {502, QByteArray()});
    // Row 1 is code 101, and the detail's retry asks for that same code, as the last check shows.
    screen.masterTable()->_startEdit(1, false);
    QTRY_COMPARE_WITH_TIMEOUT(screen.slavePage(), 2, 10000);
    QVERIFY(screen.slaveShown());
    QVERIFY(!screen.slaveFailureText().isEmpty());
    // The master stays on its list page while the detail shows its failure.
    QCOMPARE(screen.masterPage(), 0);
    shell.setReply(u"POST /api/accvoucher/brows"_s, {200, browsReply(1)});
    screen.slaveRetryButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(screen.slavePage(), 0, 10000);
    QCOMPARE(screen.slaveTable()->rows().size(), 1);
    QCOMPARE(bodiesOf(shell, u"POST /api/accvoucher/brows"_s).last().value(u"masterCode"_s).toInt(), 101);
}

void AccountReviewTest::aVoucherNumberBeyond64BitsIsSaid() {
    ShellFixture shell;
    shell.setReply(u"POST /api/accvoucher/brows"_s, {200, browsReply(1)});
    QVERIFY(shell.start());
    BrowsAccountsScreen screen(browsAccountsServices(shell.app()));
    screen.resize(1200, 800);
    screen.show();
    // Waits until the starting request is counted, so a count still at 1 afterwards proves that
    // the show click sent nothing.
    QTRY_COMPARE_WITH_TIMEOUT(shell.count(u"POST /api/accvoucher/brows"_s), 1, 10000);
    // The number exceeds 9223372036854775807, the largest signed 64-bit value, so the screen is
    // expected to give a notice instead of sending a request.
    screen.filterPanel()->toNumberBox()->setText(u"92233720368547758070"_s);
    screen.showButton()->click();
    QTRY_COMPARE(SnackHost::of(&screen)->currentText(), t(BrowsAccountsTexts::numberTooLarge));
    QTest::qWait(200);
    QCOMPARE(shell.count(u"POST /api/accvoucher/brows"_s), 1);
}

void AccountReviewTest::theTreeButtonOpensTheBooksTree() {
    ShellFixture shell;
    shell.setReply(u"POST /api/accvoucher/brows"_s, {200, browsReply(1)});
    // The tree reply holds one top-level group with no children, so the dialog shows a single root
    // tile.
    shell.setReply(
        u"POST /api/accvoucher/browstree"_s,
        {200, R"({"succeded":true,"message":"","obj":[{"nodeCode":3,"tenantID":0,"fiscalYearID":0,)"
              R"("nodeType":false,"accountCode":"3","accountName":"g","fullAccountCode":"3",)"
              R"("fullAccountName":"g","accountDescription":null,"nodeLevel":0,"hasChild":false,)"
              R"("sumDebit":1500,"sumCredit":400}]})"});
    QVERIFY(shell.start());
    BrowsAccountsScreen screen(browsAccountsServices(shell.app()));
    screen.resize(1200, 800);
    screen.show();
    QTRY_COMPARE_WITH_TIMEOUT(screen.masterTable()->rows().size(), 1, 10000);
    screen.treeButton()->click();
    BrowsAccountsTreeDialog* dialog = nullptr;
    // The assignment inside QTRY polls until the dialog exists as a child of the screen.
    QTRY_VERIFY_WITH_TIMEOUT((dialog = screen.findChild<BrowsAccountsTreeDialog*>()) != nullptr, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->tree()->isLoading(), 10000);
    QCOMPARE(dialog->tree()->rootTiles().size(), 1);
    const auto bodies = bodiesOf(shell, u"POST /api/accvoucher/browstree"_s);
    QCOMPARE(bodies.size(), 1);
    QCOMPARE(bodies[0].value(u"tenantID"_s).toInt(), 0);
    QCOMPARE(bodies[0].value(u"fiscalYearID"_s).toInt(), 0);
    // The first tree request asks for the top level: nodeCode is null, and the tenant and fiscal
    // year are 0.
    QVERIFY(bodies[0].value(u"nodeCode"_s).isNull());
    // Choosing a leaf changes nothing on the screen and asks for nothing more.
    dialog->tree()->rootTiles().first()->tap();
    QTest::qWait(200);
    QVERIFY(dialog->isVisible());
    QCOMPARE(shell.count(u"POST /api/accvoucher/brows"_s), 1);
    // The dialog is closed so it does not outlive the test with an open window.
    dialog->close();
}

namespace {

// The rows below, and the stored layout's two columns when given.
QByteArray balanceReply(const QByteArray& firstColumn = {}, const QByteArray& secondColumn = {}) {
    // Each row's balance is its debit minus its credit. For example, row 3 has 200 − 50 = 150 and
    // row 6 has 0 − 500 = −500.
    const auto row = [](int id, int type, const char* group, int debit, int credit) {
        return QByteArray(R"({"accountID":)") + QByteArray::number(id) + R"(,"accountCode":"a)" +
               QByteArray::number(id) + R"(","accountName":"n","accountDescription":"d","sumDebit":)" +
               QByteArray::number(debit) + R"(,"sumCredit":)" + QByteArray::number(credit) +
               R"(,"fiscalYearID":2,"tenantID":1,"groupEntityType":)" + QByteArray::number(type) +
               R"(,"accountGroupCode":1,"accountGroupName":")" + group + R"(","isLeaf":true})";
    };
    // By groupEntityType: 11 holds three rows (groups A, B, A), 12, 13, 15 and 16 hold one each,
    // 17 holds two, and 31 holds one. The 9999 of type 31 enters none of the totals the sheet test
    // expects.
    const QList<QByteArray> rows{row(1, 11, "A", 1000, 0), row(2, 11, "B", 500, 0),  row(3, 11, "A", 200, 50),
                                 row(4, 12, "F", 3000, 0), row(5, 13, "D", 0, 250),  row(6, 15, "L", 0, 500),
                                 row(7, 16, "N", 0, 900),  row(8, 17, "E", 0, 2500), row(9, 17, "E", 0, 500),
                                 row(10, 31, "R", 0, 9999)};
    QByteArray layout;
    // The two columns are spliced in as raw JSON, and only when a first column is given.
    if (!firstColumn.isEmpty())
        layout = R"(,"firstColumn":)" + firstColumn + R"(,"secondColumn":)" + secondColumn;
    return R"({"succeded":true,"message":"","obj":{"rows":[)" + rows.join(',') + "]" + layout + "}}";
}

}  // namespace

void AccountReviewTest::balanceSheetShowsSectionsGroupsAndTotals() {
    ShellFixture shell;
    shell.setReply(u"POST /api/account/loadbalance"_s, {200, balanceReply()});
    QVERIFY(shell.start());
    AccountingBalanceScreen screen(
        {shell.app().get<AccountingBalanceBloc>(), shell.app().get<SessionCubit>()});
    screen.resize(1300, 800);
    screen.show();
    QTRY_COMPARE_WITH_TIMEOUT(screen.rowTexts(11).size(), 3, 10000);
    // The balance request carries only a tenant and a fiscal year, both 0.
    QCOMPARE(QJsonDocument::fromJson(shell.requests().last().second).object(),
             (QJsonObject{{u"tenantID"_s, 0}, {u"fiscalYearID"_s, 0}}));
    // The six section titles are expected in this order.
    QCOMPARE(
        screen.sectionTitles(),
        (QStringList{t(AccountingBalanceTexts::currentAssets), t(AccountingBalanceTexts::nonCurrentAssets),
                     t(AccountingBalanceTexts::depreciation), t(AccountingBalanceTexts::currentLiabilities),
                     t(AccountingBalanceTexts::nonCurrentLiabilities), t(AccountingBalanceTexts::equity)}));
    // Group A holds two rows, yet it is listed once among the group titles.
    QCOMPARE(screen.groupTitles(11), (QStringList{u"A"_s, u"B"_s}));
    // A row reads: code and name, the balance with one decimal, a line break, the description,
    // then the debit and credit. Row 1 gives 1000 − 0 = 1000.0.
    QCOMPARE(screen.rowTexts(11).first(), u"a1 - n"_s + t(AccountingBalanceTexts::rowBalance) +
                                              u"1000.0\nd"_s + t(AccountingBalanceTexts::rowDebit) +
                                              u"1000.0"_s + t(AccountingBalanceTexts::rowCredit) + u"0.0"_s);
    // A credit-only row shows a negative balance: 0 − 500 = −500.0.
    QCOMPARE(screen.rowTexts(15).first(), u"a6 - n"_s + t(AccountingBalanceTexts::rowBalance) +
                                              u"-500.0\nd"_s + t(AccountingBalanceTexts::rowDebit) +
                                              u"0.0"_s + t(AccountingBalanceTexts::rowCredit) + u"500.0"_s);
    QCOMPARE(screen.rowTexts(17).size(), 2);
    // 11: 1000 + 500 + 150; 12: 3000; 13: 250; assets 4650 - 250 = 4400 = 500 + 900 + 3000.
    QCOMPARE(screen.totalsTexts(),
             (QStringList{t(AccountingBalanceTexts::totalCurrentAssets) + u"1,650"_s,
                          t(AccountingBalanceTexts::totalNonCurrentAssets) + u"3,000"_s,
                          t(AccountingBalanceTexts::totalDepreciation) + u"250)"_s,
                          t(AccountingBalanceTexts::totalAssets) + u"4,400"_s,
                          t(AccountingBalanceTexts::totalLiabilitiesAndEquity) + u"4,400"_s,
                          t(AccountingBalanceTexts::totalCurrentLiabilities) + u"500"_s,
                          t(AccountingBalanceTexts::totalNonCurrentLiabilities) + u"900"_s,
                          t(AccountingBalanceTexts::totalEquity) + u"3,000"_s}));
    // The filter panel stays hidden on this screen.
    QVERIFY(!screen.filterPanel()->isVisible());
    // No book chosen: the reload button sends nothing.
    const int asked = shell.count(u"POST /api/account/loadbalance"_s);
    screen.reloadButton()->click();
    QTest::qWait(200);
    QCOMPARE(shell.count(u"POST /api/account/loadbalance"_s), asked);
}

void AccountReviewTest::balanceFailureIsSaidAndRetried() {
    ShellFixture shell;
    // A 503 with an empty body still yields the failure prefix, no progress indicator and a
    // visible retry button.
    shell.setReply(u"POST /api/account/loadbalance"_s, {503, QByteArray()});
    QVERIFY(shell.start());
    AccountingBalanceScreen screen(
        {shell.app().get<AccountingBalanceBloc>(), shell.app().get<SessionCubit>()});
    screen.resize(1300, 800);
    screen.show();
    QTRY_VERIFY_WITH_TIMEOUT(!screen.failureText().isEmpty(), 10000);
    QVERIFY(screen.failureText().startsWith(t(AccountingBalanceTexts::failedPrefix)));
    QVERIFY(!screen.isShowingProgress());
    QVERIFY(screen.retryButton()->isVisible());
    // The reply is swapped before the retry. Success clears the failure text and shows the single
    // type-12 row.
    shell.setReply(u"POST /api/account/loadbalance"_s, {200, balanceReply()});
    screen.retryButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(screen.failureText().isEmpty(), 10000);
    QTRY_COMPARE(screen.rowTexts(12).size(), 1);
}

void AccountReviewTest::anEmptyLayoutIsNotSaved() {
    ShellFixture shell;
    // The stored layout: accounts 5 then 4 on the first line, 9 on the last.
    shell.setReply(
        u"POST /api/account/loadbalance"_s,
        {200, balanceReply(R"([[)"
                           R"({"accountID":5,"tenantID":1,"accountCode":"1/01","accountName":"a"},)"
                           R"({"accountID":4,"tenantID":1,"accountCode":"1/02","accountName":"b"}]])",
                           R"([[],[],[],[],[],[],[],[],[],[)"
                           R"({"accountID":9,"tenantID":1,"accountCode":"3","accountName":"c"}]])")});
    // The save reply's obj is an empty array. Once the save succeeds, the sheet shows this reply,
    // so its rows end up empty.
    shell.setReply(u"POST /api/account/savebalance"_s, {200, R"({"succeded":true,"message":"","obj":[]})"});
    QVERIFY(shell.start());
    AccountingBalanceScreen screen(
        {shell.app().get<AccountingBalanceBloc>(), shell.app().get<SessionCubit>(),
         [&] { return std::make_shared<KEZSearchBloc>(shell.app().searchData()); }});
    screen.show();
    QTRY_COMPARE_WITH_TIMEOUT(screen.rowTexts(11).size(), 3, 10000);
    QCOMPARE(screen.lineSelections().size(), 21);
    // Lists the account IDs chosen on one line, in the order the line holds them.
    const auto ids = [&](int line) {
        QList<int> list;
        for (const auto& record : screen.lineSelections()[line]->selectedItems())
            list.append(std::dynamic_pointer_cast<AccountingCode>(record)->accountID);
        return list;
    };
    // The stored order is kept: 5 before 4 on the first line.
    QCOMPARE(ids(0), (QList<int>{5, 4}));
    QCOMPARE(ids(20), QList<int>{9});
    // The dialog shows the stored layout, each account by its full code and name.
    screen.saveButton()->click();
    QVERIFY(screen.layoutDialog() && screen.layoutDialog()->isVisible());
    // The first line's picker shows two clear buttons, one for each stored account.
    QCOMPARE(screen.layoutDialog()->pickers()[0]->clearButtons().size(), 2);
    QVERIFY(!screen.layoutDialog()->pickers()[0]->findChildren<QLabel*>().isEmpty());
    QStringList shown;
    for (const QLabel* label : screen.layoutDialog()->pickers()[0]->findChildren<QLabel*>())
        shown.append(label->text());
    // Each account is labelled with its accountCode and accountName joined by " - ".
    QVERIFY2(shown.contains(u"1/01 - a"_s) && shown.contains(u"1/02 - b"_s), qPrintable(shown.join(u'|')));

    // Every account taken off: nothing is sent, and the notice says what to do.
    for (auto* line : screen.lineSelections()) line->setSelectedItems({});
    screen.layoutDialog()->saveButton()->click();
    // The notice is shown on the dialog's own snack host, not on the screen's.
    QTRY_COMPARE(SnackHost::of(screen.layoutDialog())->currentText(),
                 t(AccountingBalanceTexts::nothingToSave));
    QTest::qWait(200);
    QCOMPARE(shell.count(u"POST /api/account/savebalance"_s), 0);
    QCOMPARE(screen.rowTexts(11).size(), 3);  // the sheet on show stays
    QVERIFY(screen.layoutDialog());           // and the dialog, to pick accounts in

    // One account on the second line of the second column is sent in its place.
    auto account = std::make_shared<AccountingCode>();
    account->accountID = 8;
    account->tenantID = 1;
    screen.lineSelections()[12]->setSelectedItems({account});
    screen.layoutDialog()->saveButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(shell.count(u"POST /api/account/savebalance"_s), 1, 10000);
    const QJsonObject sent = QJsonDocument::fromJson(shell.requests().last().second).object();
    // Both columns are sent at full length, 11 and 10 lines, with the empty lines included.
    QCOMPARE(sent.value(u"firstColumn"_s).toArray().size(), 11);
    QCOMPARE(sent.value(u"secondColumn"_s).toArray().size(), 10);
    // The sent account carries only its accountID and tenantID.
    QCOMPARE(sent.value(u"secondColumn"_s).toArray()[1].toArray(),
             (QJsonArray{QJsonObject{{u"accountID"_s, 8}, {u"tenantID"_s, 1}}}));
    QTRY_VERIFY(screen.rowTexts(11).isEmpty());  // the save's reply is what shows now
}

// Creates the application object and runs every private slot of the class in turn.
QTEST_MAIN(AccountReviewTest)
#include "account_review_test.moc"
