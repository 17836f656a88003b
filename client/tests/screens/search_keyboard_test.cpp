// The search field and modal over a scripted server, driven by the keys a
// user types: the inline suggestions drawn on the window (not clipped by the
// one-row field), a new text asking for its first page, the modal showing the
// text it filters by, the keys of the rows, "همه موارد" in a drop-down, and
// focus back in the box after a page button.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>
#include <QtTest>
#include <algorithm>

#include "app_style.h"
#include "blocs/search/kezsearch_bloc.h"
#include "components/search/kezsearch_controller.h"
#include "components/search/kezsearch_modal.h"
#include "components/search/kezsearch_rows_model.h"
#include "components/search/kezsearch_screen.h"
#include "components/search/search_texts.h"
#include "datamodel/accounting_code_group.h"
#include "repository/api_client.h"
#include "repository/search_data.h"
#include "shell_fixture.h"
#include "typing.h"

using namespace Qt::StringLiterals;

namespace {

// A page of groups named "<prefix> 1" .. "<prefix> n" (codes from `first`), of `filtered` in all.
QByteArray groupsPage(const QString& prefix, int n, int filtered, int page, int first = 1) {
    QByteArray rows;
    for (int i = 0; i < n; ++i) {
        if (i) rows += ',';
        rows += R"({"code":)" + QByteArray::number(first + i) + R"(,"tenantID":1,"accountGroupName":")" +
                (prefix + u' ' + QString::number(first + i)).toUtf8() +
                R"(","entityType":11,"description":"d"})";
    }
    return R"({"succeded":true,"message":"","allCount":40,"filteredCount":)" + QByteArray::number(filtered) +
           R"(,"pageNumber":)" + QByteArray::number(page) + R"(,"results":[)" + rows + "]}";
}

SearchRowTexts groupRow(const SearchRecord& record) {
    const auto group = std::dynamic_pointer_cast<AccountingCodeGroup>(record);
    return group ? SearchRowTexts{group->accountGroupName, std::nullopt} : SearchRowTexts{};
}

int codeOf(const SearchRecord& record) {
    const auto group = std::dynamic_pointer_cast<AccountingCodeGroup>(record);
    return group ? group->code : 0;
}

QString askedRoutes(ShellFixture& shell) {
    QStringList routes;
    for (const auto& [route, body] : shell.requests()) routes << route;
    return routes.join(u", "_s);
}

void press(QWidget* widget, Qt::Key key) {
    QTest::keyClick(widget, key);
}

}  // namespace

class SearchKeyboardTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { applyAppStyle(*qobject_cast<QApplication*>(QCoreApplication::instance())); }
    void inlineSuggestionsShowOnTheWindowAndAnswerKeys();
    void modalShowsItsTextAndAnswersKeys();
};

void SearchKeyboardTest::inlineSuggestionsShowOnTheWindowAndAnswerKeys() {
    ShellFixture shell;
    const QString text = u"گروه"_s;
    shell.setReply(u"GET /api/search/accountingCodeGroup/1/"_s + text, {200, groupsPage(text, 4, 4, 1)});
    shell.setReply(u"GET /api/search/accountingCodeGroup/1/"_s + u"گ"_s, {200, groupsPage(text, 4, 4, 1)});
    QVERIFY(shell.start());
    auto bloc = std::make_shared<KEZSearchBloc>(std::make_shared<SearchData>(ApiClient::sharedPointer()));
    shell.setReply(u"GET /api/search/accountingCodeGroup/1/"_s + u"هیچ"_s, {200, groupsPage(text, 0, 0, 1)});
    // The modal was on page 3 before the type-ahead was used.
    bloc->add(SearchFilterChanged{u"old"_s, u"accountingCodeGroup"_s, 3, {}, {}});

    QWidget window;
    window.setLayoutDirection(Qt::RightToLeft);
    window.resize(700, 420);
    auto* layout = new QVBoxLayout(&window);
    auto* controller = new KEZSearchController(&window);
    KEZSearchSettings settings;
    settings.controller = controller;
    settings.labelText = u"جستجو"_s;
    settings.searchKey = u"accountingCodeGroup"_s;
    settings.searchType = SearchType::autocompleteSearch;
    settings.searchRowBuilder = groupRow;
    settings.selectedRowBuilder = groupRow;
    auto* field = new KEZSearch(bloc, settings, &window);
    layout->addWidget(field);
    layout->addStretch(1);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QTest::mouseClick(field->filterButton(), Qt::LeftButton);
    QTRY_VERIFY(field->typeAheadEdit()->isVisible());
    field->typeAheadEdit()->setFocus();
    typeText(field->typeAheadEdit(), text);
    QListWidget* list = field->suggestionList();
    QTRY_VERIFY2_WITH_TIMEOUT(list->isVisible() && list->count() == 4,
                              qPrintable(u"visible %1, rows %2, text %3, asked: %4"_s.arg(list->isVisible())
                                             .arg(list->count())
                                             .arg(field->typeAheadEdit()->text())
                                             .arg(askedRoutes(shell))),
                              10000);
    // A new text asks for its first page, whatever page the modal was on (the
    // server sees the path decoded).
    QVERIFY(shell.count(u"GET /api/search/accountingCodeGroup/1/"_s + text) >= 1);
    for (const auto& [route, body] : shell.requests())
        QVERIFY2(!route.startsWith(u"GET /api/search/accountingCodeGroup/3/"_s), qPrintable(route));
    // On the window, below the field, and its rows in view (not clipped by the field).
    QCOMPARE(list->parentWidget(), &window);
    QVERIFY(list->geometry().top() >= field->mapTo(&window, QPoint(0, 0)).y());
    for (int row = 0; row < list->count(); ++row) {
        const QRect rect = list->visualItemRect(list->item(row));
        QVERIFY2(list->viewport()->visibleRegion().contains(rect.center()),
                 qPrintable(list->item(row)->text()));
        QVERIFY(rect.height() >= 20);
    }
    const QString folder = qEnvironmentVariable("KEZ_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        QTest::qWait(300);
        QVERIFY(window.grab().save(QDir(folder).filePath(u"search-suggestions-box.png"_s)));
    }

    // Down three times and Up: the second row; Enter picks it as a click would.
    press(field->typeAheadEdit(), Qt::Key_Down);
    QCOMPARE(list->currentRow(), 0);
    press(field->typeAheadEdit(), Qt::Key_Down);
    press(field->typeAheadEdit(), Qt::Key_Down);
    QCOMPARE(list->currentRow(), 2);
    press(field->typeAheadEdit(), Qt::Key_Up);
    QCOMPARE(list->currentRow(), 1);
    press(field->typeAheadEdit(), Qt::Key_Return);
    QTRY_COMPARE(controller->selectedItems().size(), 1);
    QCOMPARE(codeOf(controller->selectedItems().first()), 2);
    QTRY_VERIFY(!bloc->state().searchMode);
    QTRY_VERIFY(!list->isVisible());

    // Escape closes the type-ahead.
    QTest::mouseClick(field->filterButton(), Qt::LeftButton);
    QTRY_VERIFY(field->typeAheadEdit()->isVisible());
    field->typeAheadEdit()->setFocus();
    press(field->typeAheadEdit(), Qt::Key_Escape);
    QTRY_VERIFY(!bloc->state().searchMode);
    QTRY_VERIFY(!field->typeAheadEdit()->isVisible());

    // A text nothing matches says so, on the window too.
    QTest::mouseClick(field->filterButton(), Qt::LeftButton);
    QTRY_VERIFY(field->typeAheadEdit()->isVisible());
    field->typeAheadEdit()->setFocus();
    typeText(field->typeAheadEdit(), u"هیچ"_s);
    QTRY_COMPARE_WITH_TIMEOUT(field->suggestionNote(), QString::fromUtf16(SearchTexts::nothingFound), 10000);
    QVERIFY(!list->isVisible());
    QCOMPARE(controller->selectedItems().size(), 1);  // the earlier pick stays
}

void SearchKeyboardTest::modalShowsItsTextAndAnswersKeys() {
    ShellFixture shell;
    // 25 rows of "ab" in three pages; the kind filter narrows to "c" rows.
    for (int page = 1; page <= 3; ++page)
        shell.setReply(u"GET /api/search/accountingCodeGroup/%1/ab"_s.arg(page),
                       {200, groupsPage(u"ab"_s, page == 3 ? 5 : 10, 25, page, (page - 1) * 10 + 1)});
    QVERIFY(shell.start());
    auto bloc = std::make_shared<KEZSearchBloc>(std::make_shared<SearchData>(ApiClient::sharedPointer()));
    // The holder's last search was for "ab": the modal opens on it and shows it.
    bloc->add(SearchFilterChanged{u"ab"_s, u"accountingCodeGroup"_s, 1, {}, {}});
    QTRY_VERIFY_WITH_TIMEOUT(!bloc->state().loading && bloc->state().filteredCount == 25, 10000);

    QWidget window;
    window.resize(800, 600);
    window.show();
    QList<int> picked;
    const auto open = [&] {
        auto* modal =
            new KEZSearchModal(bloc,
                               {groupRow,
                                {SearchDropdownField{{u"entType"_s, u"نوع"_s}, {NameValue{u"جاری"_s, 11}}}},
                                u"accountingCodeGroup"_s,
                                {},
                                DataStructure::simpleTableData},
                               &window);
        modal->setAttribute(Qt::WA_DeleteOnClose);
        connect(modal, &KEZSearchModal::picked, &window,
                [&picked](SearchRecord r) { picked.append(codeOf(r)); });
        modal->open();
        return modal;
    };
    QPointer<KEZSearchModal> modal = open();
    QVERIFY(QTest::qWaitForWindowActive(modal));
    QCOMPARE(modal->queryEdit()->text(), u"ab"_s);
    QTRY_COMPARE_WITH_TIMEOUT(modal->rows()->rowCount(), 10, 10000);
    QTRY_VERIFY(modal->queryEdit()->hasFocus());

    // A page button leaves the focus in the box, so typing goes on.
    QTRY_COMPARE(modal->pageButtons().size(), 3);
    QTest::mouseClick(modal->pageButtons().at(2), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(modal->rows()->rowCount(), 5, 10000);
    QVERIFY(modal->queryEdit()->hasFocus());

    // "همه موارد" in the drop-down: no filter is sent.
    QComboBox* kinds = modal->filterBoxes().at(0);
    QVERIFY(kinds->itemText(0).endsWith(QString::fromUtf16(SearchTexts::allEntries)));
    kinds->setCurrentIndex(1);
    emit kinds->activated(1);
    QTRY_COMPARE(bloc->state().searchfilters.size(), 1);
    kinds->setCurrentIndex(0);
    emit kinds->activated(0);
    QTRY_VERIFY(bloc->state().searchfilters.isEmpty() ||
                std::all_of(bloc->state().searchfilters.begin(), bloc->state().searchfilters.end(),
                            [](const auto& entry) { return entry.second.isNull(); }));
    QTRY_VERIFY_WITH_TIMEOUT(!bloc->state().loading && modal->rows()->rowCount() == 10, 10000);
    QTRY_COMPARE(kinds->currentIndex(), 0);

    // Down twice and Enter in the box: the second row is picked, as a click picks it.
    modal->queryEdit()->setFocus();
    press(modal->queryEdit(), Qt::Key_Down);
    press(modal->queryEdit(), Qt::Key_Down);
    press(modal->queryEdit(), Qt::Key_Up);
    press(modal->queryEdit(), Qt::Key_Down);
    QCOMPARE(modal->table()->currentIndex().row(), 1);
    press(modal->queryEdit(), Qt::Key_Return);
    QCOMPARE(picked, QList<int>{2});
    QTRY_VERIFY(!modal);

    // Escape closes the modal without a pick.
    modal = open();
    QVERIFY(QTest::qWaitForWindowActive(modal));
    QTRY_VERIFY(modal->queryEdit()->hasFocus());
    press(modal->queryEdit(), Qt::Key_Escape);
    QTRY_VERIFY(!modal);
    QCOMPARE(picked, QList<int>{2});
}

QTEST_MAIN(SearchKeyboardTest)
#include "search_keyboard_test.moc"
