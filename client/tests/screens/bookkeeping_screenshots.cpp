// Pictures of the book and group forms, the search modal as a list and as a
// tree, and the account-code type-ahead open, as the demo user sees them.
// Written to KEZ_SCREENSHOT_DIR; skipped without it. Run under Xvfb.
#include <httplib.h>

#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <QtTest>

#include "app_navigator.h"
#include "app_style.h"
#include "auth_guard.h"
#include "blocs/account/account_form.h"
#include "blocs/account/account_texts.h"
#include "blocs/account_fiscal_year/account_fiscal_year_form.h"
#include "blocs/account_group/account_group_form.h"
#include "blocs/auth/login_screen.h"
#include "blocs/brows_accounts_tree/brows_accounts_tree_screen.h"
#include "components/search/kez_overlay_type_ahead.h"
#include "components/search/kezsearch_modal.h"
#include "components/search/kezsearch_rows_model.h"
#include "components/search/kezsearch_screen.h"
#include "components/widgets/custom_button.h"
#include "components/widgets/form_texts.h"
#include "components/widgets/form_toolbar.h"
#include "components/widgets/labeled_textbox.h"
#include "datamodel/material_group_data.h"
#include "kez_server_process.h"
#include "main_window.h"
#include "repository/api_client.h"
#include "screens/main_layout.h"
#include "scripted_https_server.h"
#include "shell_fixture.h"
#include "test_certificates.h"

using namespace Qt::StringLiterals;

namespace {

// Builds a search reply body with one result per node, each with its code, groupName and the same
// hasChild flag. filteredCount is the number of nodes, while allCount is passed in separately and
// pageNumber is fixed at 1. Three nodes with allCount 3 give filteredCount 3 and three results.
// Names go in as they are, so they must hold nothing that needs JSON escaping.
std::string treeReply(const std::vector<std::pair<int, std::string>>& nodes, bool hasChild, int allCount) {
    std::string rows;
    for (const auto& [code, name] : nodes) {
        // A comma goes only between entries, never before the first one.
        if (!rows.empty()) rows += ",";
        rows += R"({"code":)" + std::to_string(code) + R"(,"groupName":")" + name + R"(","hasChild":)" +
                (hasChild ? "true" : "false") + "}";
    }
    return R"({"succeded":true,"message":"","allCount":)" + std::to_string(allCount) +
           R"(,"filteredCount":)" + std::to_string(nodes.size()) + R"(,"pageNumber":1,"results":[)" + rows +
           "]}";
}

}  // namespace

class BookkeepingScreenshots : public QObject {
    Q_OBJECT

private slots:
    void takePictures();
};

// Signs in as the demo user and saves each picture only after the screen it shows reports loaded
// data. The tree modal then runs against a scripted server, and the type-ahead runs in a bare
// widget.
void BookkeepingScreenshots::takePictures() {
    const QString folder = qEnvironmentVariable("KEZ_SCREENSHOT_DIR");
    // QSKIP returns from the slot, so no server is started and no file is written.
    if (folder.isEmpty()) QSKIP("KEZ_SCREENSHOT_DIR is not set");
    QDir().mkpath(folder);
    // The style is set before any widget is built, so the pictures carry it.
    applyAppStyle(*qApp);
    KezServerProcess server(KezServerProcess::Options{.demo = true});
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    ShellFixture shell;
    // The client is pointed at the server before run(), so the first requests go to it.
    ShellFixture::pointClientAt(server.baseUrl(), server.caCertificate());
    MainWindow window;
    AppNavigator* navigator = shell.app().run();
    window.setCentralWidget(navigator);
    window.resize(1366, 768);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The 500 ms pause lets painting settle before the grab. A QVERIFY inside the lambda only
    // returns from the lambda, so a failed save marks the test failed but the steps after it still
    // run.
    const auto save = [&](QWidget* widget, const QString& name) {
        QTest::qWait(500);
        QVERIFY(widget->grab().save(QDir(folder).filePath(name)));
    };

    QTRY_COMPARE_WITH_TIMEOUT(navigator->currentRoute(), u"login page"_s, 10000);
    // The cast is only meaningful once the login route is current, which the wait above ensures.
    auto* login = qobject_cast<LoginScreen*>(navigator->currentScreen());
    QTRY_VERIFY(login->savedLoginIsLoaded());
    login->signInUserName()->setText(server.demoUser());
    login->signInPassword()->setText(server.demoPassword());
    login->signInButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(navigator->currentRoute(), u"dashboar"_s, 15000);

    navigator->replace(u"accounting_fiscal_year"_s);
    // findChild searches the descendants of the current screen, so the form is found even when it
    // is nested inside it.
    QTRY_VERIFY_WITH_TIMEOUT(navigator->currentScreen()->findChild<AccountFiscalYearFormScreen*>(), 10000);
    auto* books = navigator->currentScreen()->findChild<AccountFiscalYearFormScreen*>();
    // A positive ID together with the remove button is taken as the form showing a stored book
    // rather than an empty one.
    QTRY_VERIFY_WITH_TIMEOUT(
        books->currentID() > 0 && books->toolbar()->button(QString::fromUtf16(FormTexts::remove)), 15000);
    save(&window, u"fiscal-year-form.png"_s);

    navigator->replace(u"accounting_code_group"_s);
    QTRY_VERIFY_WITH_TIMEOUT(navigator->currentScreen()->findChild<AccountGroupFormScreen*>(), 10000);
    auto* groups = navigator->currentScreen()->findChild<AccountGroupFormScreen*>();
    QTRY_VERIFY_WITH_TIMEOUT(groups->currentCode() > 0 && !groups->toolbar()->isLoading(), 15000);
    save(&window, u"account-group-form.png"_s);

    // The grab is of the modal itself, taken once it has at least one row.
    KEZSearchModal* modal = groups->searchField()->openModal();
    QTRY_VERIFY_WITH_TIMEOUT(modal->rows()->rowCount() > 0, 10000);
    save(modal, u"search-modal.png"_s);
    modal->close();

    // The chart of the demo company: the tree three levels open, then the
    // form with an account of level 3 and of level 1.
    navigator->replace(u"accounting_code"_s);
    QTRY_VERIFY_WITH_TIMEOUT(navigator->currentScreen()->findChild<AccountFormScreen*>(), 10000);
    auto* accountForm = navigator->currentScreen()->findChild<AccountFormScreen*>();
    const QString treeLabel = QString::fromUtf16(AccountTexts::tree);
    QTRY_VERIFY_WITH_TIMEOUT(accountForm->toolbar()->button(treeLabel), 15000);
    accountForm->toolbar()->button(treeLabel)->click();
    AccountTreeDialog* treeDialog = nullptr;
    // The assignment inside the condition leaves treeDialog holding the dialog once the wait
    // succeeds.
    QTRY_VERIFY_WITH_TIMEOUT((treeDialog = accountForm->findChild<AccountTreeDialog*>()) != nullptr, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!treeDialog->tree()->isLoading(), 10000);
    QVERIFY(!treeDialog->tree()->rootTiles().isEmpty());
    // The first node of each level that has children, opened down to level 3.
    // A group whose path goes three levels down; the others stay closed.
    const auto openDown = [](LazyAccountTile* from) -> LazyAccountTile* {
        // Taps to open the tile and waits up to 10 s for it to open or fail. It returns nullptr on
        // timeout, otherwise the first child that has children, else the first child, else
        // nullptr. For children A (no children) and B (has children) it returns B.
        from->tap();
        if (!QTest::qWaitFor([from] { return from->isExpanded() || !from->failure().isEmpty(); }, 10000))
            return nullptr;
        for (LazyAccountTile* child : from->childTiles())
            if (child->node()->hasChild) return child;
        return from->childTiles().isEmpty() ? nullptr : from->childTiles().first();
    };
    LazyAccountTile* tile = nullptr;
    std::shared_ptr<AccountNode> levelOne;
    // Only the first root whose chain reaches three open levels is kept. Each deeper step needs
    // the previous tile's node to report children.
    for (LazyAccountTile* root : treeDialog->tree()->rootTiles()) {
        if (!root->node()->hasChild) continue;
        LazyAccountTile* one = openDown(root);
        LazyAccountTile* two = one && one->node()->hasChild ? openDown(one) : nullptr;
        LazyAccountTile* three = two && two->node()->hasChild ? openDown(two) : nullptr;
        if (three) {
            tile = three;
            // The level-1 node is kept so its account can be loaded into the form later.
            levelOne = one->node();
            break;
        }
        // A second tap closes a root whose branch fell short, so only the chosen branch is open in
        // the picture.
        root->tap();  // closed again
    }
    QVERIFY(tile);
    save(treeDialog, u"account-tree-dialog.png"_s);
    const auto accountBloc = shell.app().get<AccountBloc>();
    // The double tap loads the account into the form. The wait requires update mode, no loading
    // and an account of type 3.
    tile->doubleTap();
    QTRY_VERIFY_WITH_TIMEOUT(accountBloc->state().showState == FormShowState::update &&
                                 !accountBloc->state().isLoading && accountBloc->state().data &&
                                 accountBloc->state().data->accountTypeCode == 3,
                             10000);
    save(&window, u"account-form-level3.png"_s);
    // Loads the level-1 account into the same form for the same tenant, so the next picture shows
    // type 1.
    accountBloc->add(RefreshAccount{levelOne->nodeCode, accountBloc->state().data->tenantID});
    QTRY_VERIFY_WITH_TIMEOUT(
        !accountBloc->state().isLoading && accountBloc->state().data->accountTypeCode == 1, 10000);
    save(&window, u"account-form-level1.png"_s);

    // The tree of goods-and-services groups comes from a scripted server.
    TestCertificates certificates;
    QVERIFY(certificates.isValid());
    ScriptedHttpsServer scripted(certificates.serverCertificate(), certificates.serverKey());
    // Any serviceGroup search gets three roots, all marked as having children, with allCount 3.
    scripted.routes().Get(R"(/api/search/serviceGroup/.*)", [](const httplib::Request&,
                                                               httplib::Response& response) {
        response.set_content(treeReply({{1, "کالاهای مصرفی"}, {2, "خدمات نصب"}, {3, "لوازم اداری"}}, true, 3),
                             "application/json");
    });
    // The captured last path segment picks the reply: "1" gets three leaves, and any other value
    // gets a single leaf.
    scripted.routes().Get(
        R"(/api/search/loadchildren/serviceGroup/1/(\d+))",
        [](const httplib::Request& request, httplib::Response& response) {
            if (request.matches[1] == "1")
                response.set_content(
                    treeReply({{11, "مواد غذایی"}, {12, "شوینده ها"}, {13, "نوشیدنی"}}, false, 3),
                    "application/json");
            else
                response.set_content(treeReply({{31, "نوشت افزار"}}, false, 3), "application/json");
        });
    QVERIFY(scripted.start());
    // From here on the client talks to the scripted server, not the demo server.
    ShellFixture::pointClientAt(scripted.baseUrl(), certificates.caCertificate());
    auto treeBloc = std::make_shared<KEZSearchBloc>(std::make_shared<SearchData>(ApiClient::sharedPointer()));
    // Records that are not MaterialGroupData produce an empty row.
    const SearchRowBuilder nodeRow = [](const SearchRecord& record) -> SearchRowTexts {
        const auto node = std::dynamic_pointer_cast<MaterialGroupData>(record);
        return node ? SearchRowTexts{node->groupName, std::nullopt} : SearchRowTexts{};
    };
    auto* tree = new KEZSearchModal(
        treeBloc, {nodeRow, {}, u"serviceGroup"_s, {}, DataStructure::treeTableData}, &window);
    // The modal is created on the heap with the window as parent, so close() also deletes it.
    tree->setAttribute(Qt::WA_DeleteOnClose);
    tree->open();
    QTRY_COMPARE_WITH_TIMEOUT(tree->rows()->rowCount(), 3, 10000);
    // Opening node 1 adds its three children to the list, taking the count from 3 to 6.
    tree->activateRow(0, 0);
    QTRY_COMPARE_WITH_TIMEOUT(tree->rows()->rowCount(), 6, 10000);
    // The reply for any code but 1 holds one node, so the count goes from 6 to 7.
    tree->activateRow(5, 0);
    QTRY_COMPARE_WITH_TIMEOUT(tree->rows()->rowCount(), 7, 10000);
    save(tree, u"search-modal-tree.png"_s);
    tree->close();

    // The account-code type-ahead with several matches.
    QWidget form;
    // In right-to-left layout, the leading alignment used below puts the type-ahead on the right.
    form.setLayoutDirection(Qt::RightToLeft);
    form.resize(900, 420);
    auto* layout = new QVBoxLayout(&form);
    // All three account codes start with 11, the text typed below.
    const auto accounts = [] {
        KEZOverlayTypeAhead::Accounts list;
        const QList<std::pair<QString, QString>> rows{
            {u"1101"_s, u"صندوق"_s}, {u"1102"_s, u"بانک ملی"_s}, {u"1103"_s, u"تنخواه گردان"_s}};
        for (const auto& [code, name] : rows) {
            auto account = std::make_shared<AccountingCode>();
            account->accountCode = code;
            account->accountName = name;
            list.append(account);
        }
        return list;
    }();
    // The lookup ignores the typed text and always returns the same three accounts. Picking one
    // does nothing.
    auto* typeAhead = new KEZOverlayTypeAhead(
        [accounts](QString) -> QCoro::Task<KEZOverlayTypeAhead::Accounts> { co_return accounts; },
        [](const std::shared_ptr<AccountingCode>&) {}, nullptr, &form);
    typeAhead->setFixedWidth(360);
    layout->addWidget(typeAhead, 0, Qt::AlignLeading | Qt::AlignTop);  // the start: right, in this layout
    layout->addStretch(1);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    typeAhead->lineEdit()->setText(u"11"_s);
    // Return opens the list of matches, and the wait below holds until it is open.
    QTest::keyClick(typeAhead->lineEdit(), Qt::Key_Return);
    QTRY_VERIFY(typeAhead->isOpen());
    // Down on the list moves its current row, so the picture shows a highlighted match.
    QTest::keyClick(typeAhead->list(), Qt::Key_Down);
    save(&form, u"type-ahead.png"_s);
}

QTEST_MAIN(BookkeepingScreenshots)
#include "bookkeeping_screenshots.moc"
