// The search widgets without a server: the pager's window, the numbering and
// layout of a page and of a tree, the account-code type-ahead over a stub
// source, and how a field reports and clears picks.
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QtTest>

#include "app_style.h"
#include "blocs/search/kezsearch_bloc.h"
#include "components/search/kez_overlay_type_ahead.h"
#include "components/search/kezsearch_controller.h"
#include "components/search/kezsearch_modal.h"
#include "components/search/kezsearch_rows_model.h"
#include "components/search/kezsearch_screen.h"
#include "components/search/search_texts.h"
#include "components/widgets/app_snack.h"
#include "datamodel/accounting_code_group.h"
#include "datamodel/material_group_data.h"

using namespace Qt::StringLiterals;

namespace {

// Builds a tree node named "g" plus its code; hasChild marks a node as having children to load,
// even before any are attached.
std::shared_ptr<MaterialGroupData> node(int code, bool hasChild) {
    auto n = std::make_shared<MaterialGroupData>();
    n->code = code;
    n->groupName = u"g%1"_s.arg(code);
    n->hasChild = hasChild;
    return n;
}

// Builds an account with only its code and name set, the two fields the type-ahead tests read.
std::shared_ptr<AccountingCode> account(const QString& code, const QString& name) {
    auto a = std::make_shared<AccountingCode>();
    a->accountCode = code;
    a->accountName = name;
    return a;
}

// Row builder given to the model and the field: the first text fills the name column and the
// second the description column, which is left empty for material groups and for any other record
// type.
SearchRowTexts nameRow(const SearchRecord& record) {
    if (const auto n = std::dynamic_pointer_cast<MaterialGroupData>(record))
        return {n->groupName, std::nullopt};
    if (const auto g = std::dynamic_pointer_cast<AccountingCodeGroup>(record))
        return {g->accountGroupName, g->description};
    return {};
}

}  // namespace

class TestSearchComponents : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { applyAppStyle(*qobject_cast<QApplication*>(QCoreApplication::instance())); }
    void pagerShowsAWindowWithFirstAndLast_data();
    void pagerShowsAWindowWithFirstAndLast();
    void rowsAreNumberedByPage();
    void treeRowsOpenCloseAndNumberTheirBranches();
    void typeAheadPicksOneAtOnceAndListsSeveral();
    void typeAheadKeysWrapAndEscapeCloses();
    void typeAheadSaysWhenNothingMatches();
    void fieldReportsPicksAndClearsSelections();
};

void TestSearchComponents::pagerShowsAWindowWithFirstAndLast_data() {
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("pages");  // 0 is a gap
    // Each row is (current page, page count, expected buttons); with no pages the pager shows
    // nothing.
    QTest::newRow("no pages") << 1 << 0 << QList<int>{};
    QTest::newRow("three pages") << 1 << 3 << QList<int>{1, 2, 3};
    // The window spans two pages either side of the current one, clipped to the valid range, with
    // the first and last pages added: from page 1 that is 1-3, a gap, then 2000.
    QTest::newRow("start of many") << 1 << 2000 << QList<int>{1, 2, 3, 0, 2000};
    QTest::newRow("middle") << 10 << 20 << QList<int>{1, 0, 8, 9, 10, 11, 12, 0, 20};
    QTest::newRow("end") << 20 << 20 << QList<int>{1, 0, 18, 19, 20};
    // Page 4's window starts at 2, right after page 1, so no gap comes before it; after 6 a gap
    // precedes 9.
    QTest::newRow("no gap next to the first") << 4 << 9 << QList<int>{1, 2, 3, 4, 5, 6, 0, 9};
    // A current page past the count is treated as the last page, giving the window 3-5.
    QTest::newRow("page past the last") << 30 << 5 << QList<int>{1, 0, 3, 4, 5};
}

void TestSearchComponents::pagerShowsAWindowWithFirstAndLast() {
    QFETCH(int, current);
    QFETCH(int, count);
    QFETCH(QList<int>, pages);
    QCOMPARE(pageWindow(current, count), pages);
}

void TestSearchComponents::rowsAreNumberedByPage() {
    SearchRowsModel model(nameRow);
    SearchRecords records;
    for (int i = 0; i < 5; ++i) {
        auto group = std::make_shared<AccountingCodeGroup>();
        group->accountGroupName = u"گروه %1"_s.arg(21 + i);
        group->description = u"شرح"_s;
        records.append(group);
    }
    // Row numbering starts at 21 on page 3, i.e. (3-1)*10+1, so the model numbers ten rows per
    // page.
    model.setRecords(records, 3, DataStructure::simpleTableData);
    QCOMPARE(model.rowCount(), 5);
    // Column 0 holds the running number; columns 1 and 2 hold the two texts from nameRow.
    QCOMPARE(model.index(0, 0).data().toString(), u"21"_s);
    QCOMPARE(model.index(4, 0).data().toString(), u"25"_s);
    QCOMPARE(model.index(4, 1).data().toString(), u"گروه 25"_s);
    QCOMPARE(model.index(4, 2).data().toString(), u"شرح"_s);
    QVERIFY(model.index(4, 0).data(Qt::DecorationRole).isNull());  // a flat row has no branch button
}

void TestSearchComponents::treeRowsOpenCloseAndNumberTheirBranches() {
    const auto top1 = node(1, true);
    const auto top2 = node(2, true);
    const auto leaf = node(3, false);
    top1->addChildren({node(11, false), node(12, true)});
    SearchRowsModel model(nameRow);
    // Only attached children are listed, so the five rows are top1, its children 11 and 12, top2
    // and the leaf; top-level rows are numbered by page (page 2 starts at 11), children from 1
    // within their branch.
    model.setRecords({top1, top2, leaf}, 2, DataStructure::treeTableData);
    QCOMPARE(model.rowCount(), 5);
    // A node with attached children is shown open.
    QCOMPARE(model.rowAt(0).kind, SearchRowsModel::Kind::expanded);
    QCOMPARE(model.rowAt(0).number, 11);
    QCOMPARE(model.rowAt(1).depth, 1);
    QCOMPARE(model.rowAt(1).number, 1);
    QCOMPARE(model.rowAt(2).number, 2);
    // A node that may have children but has none attached (child 12, top2) gets a button to load
    // them.
    QCOMPARE(model.rowAt(2).kind, SearchRowsModel::Kind::loadable);
    QCOMPARE(model.rowAt(3).kind, SearchRowsModel::Kind::loadable);
    QCOMPARE(model.rowAt(3).number, 12);
    // A node with neither children nor hasChild is a plain row.
    QCOMPARE(model.rowAt(4).kind, SearchRowsModel::Kind::plain);
    // UserRole carries the row's depth in both columns, so the number cell indents along with its
    // name.
    QCOMPARE(model.index(2, 1).data(Qt::UserRole).toInt(), 1);  // indented one level
    QCOMPARE(model.index(2, 0).data(Qt::UserRole).toInt(), 1);  // its number with it

    // A closed branch shows its add button again.
    attachChildren({top1, top2, leaf}, {}, 1);
    // Attaching an empty list to node 1 removes its children; the model only shows this once
    // rebuilt from the roots, here on page 1.
    model.setRecords({top1, top2, leaf}, 1, DataStructure::treeTableData);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.rowAt(0).kind, SearchRowsModel::Kind::loadable);
    // A nested node is found below its parent.
    attachChildren({top1, top2, leaf}, {node(21, false)}, 2);
    // attachChildren searches below the top level: node 21, just attached under top2, is found and
    // given child 31; an unknown code such as 99 returns false.
    QVERIFY(attachChildren({top1, top2, leaf}, {node(31, false)}, 21));
    QCOMPARE(top2->getChildren().first()->getChildren().size(), 1);
    QVERIFY(!attachChildren({top1, top2, leaf}, {}, 99));
}

void TestSearchComponents::typeAheadPicksOneAtOnceAndListsSeveral() {
    QWidget window;
    window.resize(800, 500);
    // Counts how often the stub source is queried, to show that blank input never reaches it.
    int searches = 0;
    QList<std::shared_ptr<AccountingCode>> picked;
    KEZOverlayTypeAhead::Accounts answer;
    auto* field = new KEZOverlayTypeAhead(
        [&](QString text) -> QCoro::Task<KEZOverlayTypeAhead::Accounts> {
            ++searches;
            // The stub answers only the trimmed texts "1" and "2"; any other text gets an empty
            // list.
            if (text != u"1"_s && text != u"2"_s) co_return KEZOverlayTypeAhead::Accounts{};
            co_return answer;
        },
        [&](const std::shared_ptr<AccountingCode>& record) { picked.append(record); }, nullptr, &window);
    field->setGeometry(400, 20, 300, 40);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    field->lineEdit()->setText(u"   "_s);
    QTest::keyClick(field->lineEdit(), Qt::Key_Return);
    QCOMPARE(searches, 0);  // blank: nothing to search

    answer = {account(u"101"_s, u"صندوق"_s)};
    // Surrounding spaces are trimmed before the search, so this queries "1" and gets one account.
    field->lineEdit()->setText(u" 1 "_s);
    QTest::keyClick(field->lineEdit(), Qt::Key_Return);
    QTRY_COMPARE(picked.size(), 1);
    QVERIFY(!field->isOpen());
    // A single match is picked at once without opening the list, and the field then shows the
    // account's code.
    QCOMPARE(field->lineEdit()->text(), u"101"_s);

    answer = {account(u"201"_s, u"الف"_s), account(u"202"_s, u"ب"_s), account(u"203"_s, u"پ"_s)};
    field->lineEdit()->setText(u"2"_s);
    QTest::keyClick(field->lineEdit(), Qt::Key_Return);
    // Several matches open the list instead, with the first row highlighted and nothing picked
    // yet.
    QTRY_VERIFY(field->isOpen());
    QCOMPARE(picked.size(), 1);
    QCOMPARE(field->list()->count(), 3);
    QCOMPARE(field->highlighted(), 0);
    // Twice as wide as the field, from its right edge, 6 pixels below it.
    const QRect list = field->overlay()->geometry();
    // Worked numbers: the field spans x 400-699 and y 20-59, so the list is 600 wide, its right
    // edge at 699 (left at 100) and its top at 59+1+6 = 66.
    QCOMPARE(list.width(), 600);
    QCOMPARE(list.right() + 1, field->geometry().right() + 1);
    QCOMPARE(list.top(), field->geometry().bottom() + 1 + 6);
    // Typing closes the list.
    field->lineEdit()->setText(u"20"_s);
    QTRY_VERIFY(!field->isOpen());
}

void TestSearchComponents::typeAheadKeysWrapAndEscapeCloses() {
    QWidget window;
    window.resize(800, 500);
    QList<std::shared_ptr<AccountingCode>> picked;
    // The source returns these three accounts whatever is typed, so each Return opens the list.
    const KEZOverlayTypeAhead::Accounts answer{account(u"1"_s, u"a"_s), account(u"2"_s, u"b"_s),
                                               account(u"3"_s, u"c"_s)};
    auto* field = new KEZOverlayTypeAhead(
        [&](QString) -> QCoro::Task<KEZOverlayTypeAhead::Accounts> { co_return answer; },
        [&](const std::shared_ptr<AccountingCode>& record) { picked.append(record); }, nullptr, &window);
    field->setGeometry(400, 20, 300, 40);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    field->lineEdit()->setText(u"x"_s);
    QTest::keyClick(field->lineEdit(), Qt::Key_Return);
    QTRY_VERIFY(field->isOpen());
    QTest::keyClick(field->list(), Qt::Key_Up);  // wraps to the last
    QCOMPARE(field->highlighted(), 2);
    QTest::keyClick(field->list(), Qt::Key_Down);  // and back to the first
    QCOMPARE(field->highlighted(), 0);
    QTest::keyClick(field->list(), Qt::Key_Down);
    QTest::keyClick(field->list(), Qt::Key_A);  // other keys are swallowed
    QCOMPARE(field->highlighted(), 1);
    // Return picks the highlighted row (index 1, code "2"), reports it once and closes the list.
    QTest::keyClick(field->list(), Qt::Key_Return);
    QCOMPARE(picked.size(), 1);
    QCOMPARE(picked.first()->accountCode, u"2"_s);
    QVERIFY(!field->isOpen());

    field->lineEdit()->setText(u"y"_s);
    QTest::keyClick(field->lineEdit(), Qt::Key_Return);
    QTRY_VERIFY(field->isOpen());
    // Escape closes the list without reporting a pick, so picked keeps its single entry.
    QTest::keyClick(field->list(), Qt::Key_Escape);
    QVERIFY(!field->isOpen());
    QCOMPARE(picked.size(), 1);
}

void TestSearchComponents::typeAheadSaysWhenNothingMatches() {
    QWidget window;
    window.resize(800, 500);
    // The pick callback fails the test if it is ever called, since an empty answer must pick
    // nothing.
    auto* field = new KEZOverlayTypeAhead(
        [](QString) -> QCoro::Task<KEZOverlayTypeAhead::Accounts> {
            co_return KEZOverlayTypeAhead::Accounts{};
        },
        [](const std::shared_ptr<AccountingCode>&) { QFAIL("nothing to pick"); }, nullptr, &window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    field->lineEdit()->setText(u"999"_s);
    QTest::keyClick(field->lineEdit(), Qt::Key_Return);
    // The snack text is the typed code placed between the two message parts; SnackHost::of finds
    // the snack host for this window.
    QTRY_COMPARE(SnackHost::of(&window)->currentText(), QString::fromUtf16(SearchTexts::noAccountWithCode) +
                                                            u"999"_s +
                                                            QString::fromUtf16(SearchTexts::doesNotExist));
    QCOMPARE(SnackHost::of(&window)->currentColor(), AppSnack::colorOf(MessageType::info));
    QVERIFY(!field->isOpen());
}

void TestSearchComponents::fieldReportsPicksAndClearsSelections() {
    // One bloc is shared by both search widgets below; the event sent later replaces its selected
    // items wholesale.
    auto bloc = std::make_shared<KEZSearchBloc>(nullptr);
    QWidget window;
    // Without a controller the form still hears of the pick.
    SearchRecords returned;
    KEZSearchSettings plain;
    plain.searchType = SearchType::searchButton;
    plain.returnSelectedValue = [&returned](const SearchRecord& record) { returned.append(record); };
    auto* button = new KEZSearch(bloc, plain, &window);
    const SearchRecord first = std::make_shared<AccountingCodeGroup>();
    // The test reads returned straight after reportPick but polls for the bloc's state, which
    // changes only once its event is handled.
    button->reportPick(first);
    QCOMPARE(returned, SearchRecords{first});
    QTRY_COMPARE(bloc->state().selectedItems, SearchRecords{first});

    // A box lists the selection its holder hands it; a clear button removes one.
    auto* controller = new KEZSearchController(&window);
    KEZSearchSettings box;
    box.controller = controller;
    box.searchType = SearchType::autocompleteSearch;
    box.selectedRowBuilder = nameRow;
    box.returnSelectedValue = [&returned](const SearchRecord& record) { returned.append(record); };
    auto* field = new KEZSearch(bloc, box, &window);
    const SearchRecord second = std::make_shared<AccountingCodeGroup>();
    // A selection sent to the bloc reaches the controller and the field, which shows one clear
    // button per selected record.
    bloc->add(SelectedItemChanged{{first, second}});
    QTRY_COMPARE(controller->selectedItems(), (SearchRecords{first, second}));
    QCOMPARE(field->clearButtons().size(), 2);
    QCOMPARE(field->height(), 120);  // 60 pixels a row
    // With this setup the field has search and filter buttons but no add button.
    QVERIFY(field->searchButton() && field->filterButton() && !field->addButton());
    // Clearing the first row removes that record from both the controller and the bloc.
    field->clearButtons().at(0)->click();
    QTRY_COMPARE(controller->selectedItems(), SearchRecords{second});
    QTRY_COMPARE(bloc->state().selectedItems, SearchRecords{second});
    QCOMPARE(returned.size(), 1);  // clearing is not a pick

    // The filter button opens the inline type-ahead; a second press closes it.
    window.show();
    // The window is shown first so the type-ahead edit can report itself visible once search mode
    // is on.
    field->filterButton()->click();
    QTRY_VERIFY(bloc->state().searchMode);
    QTRY_VERIFY(field->typeAheadEdit()->isVisible());
}

QTEST_MAIN(TestSearchComponents)
#include "test_search_components.moc"
