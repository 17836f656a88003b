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

void press(QWidget* widget, Qt::Key key) {
    QTest::keyClick(widget, key);
}

}  // namespace

class SearchKeyboardTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { applyAppStyle(*qobject_cast<QApplication*>(QCoreApplication::instance())); }
    void modalShowsItsTextAndAnswersKeys();
};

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
