// The search holder against a scripted server: the request it sends, which
// reply it shows, the counts it keeps and the tree it grows.
#include "blocs/search/kezsearch_bloc.h"

#include <httplib.h>

#include <QSettings>
#include <QtTest>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "datamodel/accounting_code_group.h"
#include "datamodel/material_group_data.h"
#include "repository/api_client.h"
#include "repository/client_settings.h"
#include "scripted_https_server.h"
#include "services/secure_store.h"
#include "test_certificates.h"
#include "test_environment.h"

using namespace Qt::StringLiterals;

namespace {

// Builds a search reply with the given counts and page. Codes continue from (page - 1) * 10, so
// page 2 starts at code 11. Names are spliced in unescaped.
std::string groupsReply(int allCount, int filteredCount, int page, const std::vector<std::string>& names) {
    std::string rows;
    int code = (page - 1) * 10;
    for (const auto& name : names) {
        if (!rows.empty()) rows += ",";
        rows += R"({"code":)" + std::to_string(++code) + R"(,"tenantID":1,"accountGroupName":")" + name +
                R"(","entityType":11,"description":"","accountingCodes":null})";
    }
    return R"({"succeded":true,"message":"","allCount":)" + std::to_string(allCount) +
           R"(,"filteredCount":)" + std::to_string(filteredCount) + R"(,"pageNumber":)" +
           std::to_string(page) + R"(,"results":[)" + rows + "]}";
}

// Builds a tree reply whose filtered count equals the number of codes. Each node is named g
// followed by its code and has the same hasChild flag.
std::string nodesReply(int allCount, const std::vector<int>& codes, bool hasChild) {
    std::string rows;
    for (int code : codes) {
        if (!rows.empty()) rows += ",";
        rows += R"({"code":)" + std::to_string(code) + R"(,"groupName":"g)" + std::to_string(code) +
                R"(","hasChild":)" + (hasChild ? "true" : "false") + "}";
    }
    return R"({"succeded":true,"message":"","allCount":)" + std::to_string(allCount) +
           R"(,"filteredCount":)" + std::to_string(codes.size()) + R"(,"pageNumber":1,"results":[)" + rows +
           "]}";
}

// Returns the group name of an accounting code group, and an empty string for any other record
// type.
QString nameOf(const SearchRecord& record) {
    const auto group = std::dynamic_pointer_cast<AccountingCodeGroup>(record);
    return group ? group->accountGroupName : QString();
}

// What the server saw of one request.
struct Seen {
    std::string path;
    std::string query;  // the raw query string
};

}  // namespace

class KEZSearchBlocTest : public QObject {
    Q_OBJECT

private slots:
    // Run around each test. Each test adds its routes to the not yet started server before calling
    // startBloc().
    void init();
    void cleanup();
    void requestCarriesQueryPageAndParameters_data();
    void requestCarriesQueryPageAndParameters();
    void aSlowEarlierReplyNeverReplacesTheLatest();
    void aNewTextStartsAtPageOne();
    void aFailedSearchClearsTheCountsAndSaysWhy();
    void branchesKeepTheTopCountsAndAFailedLoadKeepsTheTree();
    void aSelectionIsFlaggedOnlyOnce();

private:
    std::shared_ptr<KEZSearchBloc> startBloc();

    std::unique_ptr<TestEnvironment> environment_;
    std::unique_ptr<TestCertificates> certificates_;
    std::unique_ptr<ScriptedHttpsServer> server_;
};

// The secure store is replaced before any client exists. A certificate failure stops the test
// here.
void KEZSearchBlocTest::init() {
    environment_ = std::make_unique<TestEnvironment>();
    SecureStore::setShared(std::make_shared<InMemorySecureStore>());
    certificates_ = std::make_unique<TestCertificates>();
    QVERIFY(certificates_->isValid());
    server_ =
        std::make_unique<ScriptedHttpsServer>(certificates_->serverCertificate(), certificates_->serverKey());
}

// The client is reset before the server it points at is destroyed.
void KEZSearchBlocTest::cleanup() {
    ApiClient::reset();
    server_.reset();
}

// Starts the server, writes its URL and CA certificate to QSettings, and then re-initialises
// ApiClient, so the new holder's search data uses this server. Returns null if the server cannot
// start.
std::shared_ptr<KEZSearchBloc> KEZSearchBlocTest::startBloc() {
    if (!server_->start()) return nullptr;
    QSettings().setValue(client_settings::baseUrlKey, server_->baseUrl());
    QSettings().setValue(client_settings::caCertificatesKey, certificates_->caCertificate());
    ApiClient::reset();
    ApiClient::init();
    return std::make_shared<KEZSearchBloc>(std::make_shared<SearchData>(ApiClient::sharedPointer()));
}

void KEZSearchBlocTest::requestCarriesQueryPageAndParameters_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<SearchParams>("extra");
    QTest::addColumn<SearchParams>("filters");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("params");
    const SearchParams tenant{{u"tenantID"_s, 7}};
    // An empty query travels as "-" after the page number (1), and no query string is added.
    QTest::newRow("empty query, no parameters")
        << u""_s << SearchParams{} << SearchParams{} << u"/api/search/accountingCodeGroup/1/-"_s << u""_s;
    // Blanks are not trimmed. Each one is percent-encoded.
    QTest::newRow("blanks travel as typed")
        << u"  "_s << tenant << SearchParams{} << u"/api/search/accountingCodeGroup/1/%20%20"_s
        << u"tenantID=7"_s;
    // The slash, question mark, percent sign and blanks are all encoded, and the letters go as
    // their UTF-8 bytes, so the text stays one path segment.
    QTest::newRow("slash, question mark, percent and Persian stay in the text")
        << u"a/b?c % کیف"_s << tenant << SearchParams{}
        << u"/api/search/accountingCodeGroup/1/a%2Fb%3Fc%20%25%20%DA%A9%DB%8C%D9%81"_s << u"tenantID=7"_s;
    // A filter key that is also an extra key replaces that value in place. A null QVariant is
    // written as "null", and keys found only in the filters follow the extra ones.
    QTest::newRow("a filter replaces the extra parameter, null is \"null\"")
        << u"x"_s << SearchParams{{u"tenantID"_s, 7}, {u"entType"_s, 11}}
        << SearchParams{{u"entType"_s, QVariant()}, {u"accState"_s, 2}}
        << u"/api/search/accountingCodeGroup/1/x"_s << u"tenantID=7&entType=null&accState=2"_s;
}

// Sends one search and compares the path and the raw query the server saw. It also checks that the
// static URL helpers build the same query.
void KEZSearchBlocTest::requestCarriesQueryPageAndParameters() {
    QFETCH(QString, query);
    QFETCH(SearchParams, extra);
    QFETCH(SearchParams, filters);
    QFETCH(QString, path);
    QFETCH(QString, params);
    auto seen = std::make_shared<Seen>();
    auto mutex = std::make_shared<std::mutex>();
    // Answers every request before routing, so any path or query reaches it. The target is split
    // at the first "?".
    server_->routes().set_pre_routing_handler(
        [seen, mutex](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(*mutex);
            seen->path = request.target.substr(0, request.target.find('?'));
            const auto mark = request.target.find('?');
            seen->query = mark == std::string::npos ? "" : request.target.substr(mark + 1);
            response.set_content(groupsReply(3, 1, 1, {"x"}), "application/json");
            return httplib::Server::HandlerResponse::Handled;
        });
    auto bloc = startBloc();
    QVERIFY(bloc);
    bloc->add(SearchFilterChanged{query, u"accountingCodeGroup"_s, 1, extra, filters});
    // allCount 3 comes only from this reply, so seeing it means the request has been recorded.
    QTRY_COMPARE(bloc->state().allCount, 3);
    std::lock_guard lock(*mutex);
    QCOMPARE(QString::fromStdString(seen->path), path);
    QCOMPARE(QString::fromStdString(seen->query), params);
    // buildUrl with the merged parameters must reproduce the query string sent, with no "?" when
    // there are no parameters.
    QCOMPARE(SearchData::buildUrl(u"/p"_s, SearchData::mergedParams(extra, filters)),
             params.isEmpty() ? u"/p"_s : u"/p?"_s + params);
}

// A reply to an older text that arrives after the newer one must not replace what is shown.
void KEZSearchBlocTest::aSlowEarlierReplyNeverReplacesTheLatest() {
    // Holds the reply for "a" until the test releases it. slowArrived tells the test that request
    // has reached the server.
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool released = false;
        std::atomic<int> slowArrived{0};
    };
    auto gate = std::make_shared<Gate>();
    server_->routes().Get(
        R"(/api/search/accountingCodeGroup/(\d+)/(.*))",
        [gate](const httplib::Request& request, httplib::Response& response) {
            // The second capture group is the query segment as matched in the path.
            const std::string query = request.matches[2];
            if (query == "a") {
                ++gate->slowArrived;
                std::unique_lock lock(gate->mutex);
                // A 30 second cap, so the handler cannot block forever if the release never comes.
                gate->changed.wait_for(lock, std::chrono::seconds(30), [&] { return gate->released; });
                response.set_content(groupsReply(25, 25, 1, {"a1", "a2"}), "application/json");
                return;
            }
            response.set_content(groupsReply(25, 1, 1, {"ab"}), "application/json");
        });
    auto bloc = startBloc();
    QVERIFY(bloc);
    bloc->add(SearchFilterChanged{u"a"_s, u"accountingCodeGroup"_s, 1, {}, {}});
    QTRY_COMPARE(gate->slowArrived.load(), 1);
    bloc->add(SearchFilterChanged{u"ab"_s, u"accountingCodeGroup"_s, 1, {}, {}});
    // The "ab" reply completes while the "a" reply is still held.
    QTRY_VERIFY(!bloc->state().loading);
    QCOMPARE(bloc->state().searchedItems.size(), 1);
    {
        std::lock_guard lock(gate->mutex);
        gate->released = true;
    }
    gate->changed.notify_all();
    // Gives the released "a" reply time to arrive before checking that the state still shows "ab".
    QTest::qWait(400);
    QCOMPARE(bloc->state().query, u"ab"_s);
    QCOMPARE(bloc->state().searchedItems.size(), 1);
    QCOMPARE(nameOf(bloc->state().searchedItems.first()), u"ab"_s);
    QCOMPARE(bloc->state().filteredCount, 1);
}

void KEZSearchBlocTest::aNewTextStartsAtPageOne() {
    // Records the page number of every request in order.
    auto pages = std::make_shared<std::vector<int>>();
    auto mutex = std::make_shared<std::mutex>();
    server_->routes().Get(R"(/api/search/accountingCodeGroup/(\d+)/(.*))",
                          [pages, mutex](const httplib::Request& request, httplib::Response& response) {
                              // The first capture group is the page number from the path.
                              const int page = std::stoi(request.matches[1]);
                              {
                                  std::lock_guard lock(*mutex);
                                  pages->push_back(page);
                              }
                              response.set_content(groupsReply(25, 25, page, {"r"}), "application/json");
                          });
    auto bloc = startBloc();
    QVERIFY(bloc);
    const QString key = u"accountingCodeGroup"_s;
    const SearchParams entType{{u"entType"_s, 11}};
    bloc->add(SearchFilterChanged{u"a"_s, key, 1, {}, {}});
    QTRY_COMPARE(bloc->state().pageNumber, 1);
    QTRY_VERIFY(!bloc->state().loading);
    bloc->add(SearchFilterChanged{u"a"_s, key, 2, {}, {}});  // the same text: page 2 stays
    QTRY_COMPARE(bloc->state().pageNumber, 2);
    QTRY_VERIFY(!bloc->state().loading);
    // A new text resets to page 1 even though the event asks for page 2.
    bloc->add(SearchFilterChanged{u"ab"_s, key, 2, {}, {}});  // a narrower text
    QTRY_VERIFY(!bloc->state().loading);
    QCOMPARE(bloc->state().pageNumber, 1);
    bloc->add(SearchFilterChanged{u"ab"_s, key, 3, {}, {}});
    QTRY_COMPARE(bloc->state().pageNumber, 3);
    QTRY_VERIFY(!bloc->state().loading);
    // A new filter with the same text also resets to page 1.
    bloc->add(SearchFilterChanged{u"ab"_s, key, 3, {}, entType});  // a new filter
    QTRY_VERIFY(!bloc->state().loading);
    QCOMPARE(bloc->state().pageNumber, 1);
    std::lock_guard lock(*mutex);
    // The pages sent are 1, then 2 for the same text, then 1, 3 and 1 again, one per event.
    QCOMPARE(*pages, (std::vector<int>{1, 2, 1, 3, 1}));
}

void KEZSearchBlocTest::aFailedSearchClearsTheCountsAndSaysWhy() {
    // Chooses the reply by query: a normal page, a refusal with a message, an envelope without
    // results, or a 500.
    server_->routes().Get(R"(/api/search/accountingCodeGroup/(\d+)/(.*))", [](const httplib::Request& request,
                                                                              httplib::Response& response) {
        const std::string query = request.matches[2];
        if (query == "ok") {
            response.set_content(groupsReply(25, 25, 2, {"x"}), "application/json");
        } else if (query == "refused") {
            response.set_content(
                R"({"succeded":false,"message":"no access","obj":null,"allCount":0,"pageNumber":1,"filteredCount":0,"results":[]})",
                "application/json");
        } else if (query == "broken") {
            // A success without any result fields.
            response.set_content(R"({"succeded":true})", "application/json");
        } else {
            response.status = 500;
        }
    });
    auto bloc = startBloc();
    QVERIFY(bloc);
    const QString key = u"accountingCodeGroup"_s;
    // Each failure follows a successful page-2 search, so there are non-zero counts and a later
    // page to clear.
    for (const char* failing : {"refused", "broken", "down"}) {
        bloc->add(SearchFilterChanged{u"ok"_s, key, 2, {}, {}});
        QTRY_COMPARE(bloc->state().filteredCount, 25);
        bloc->add(SearchFilterChanged{QString::fromLatin1(failing), key, 1, {}, {}});
        QTRY_VERIFY2(!bloc->state().loading && bloc->state().query == QString::fromLatin1(failing), failing);
        QCOMPARE(bloc->state().allCount, 0);
        QCOMPARE(bloc->state().filteredCount, 0);
        QCOMPARE(bloc->state().pageNumber, 1);
        QVERIFY(bloc->state().searchedItems.isEmpty());
        // Only the refusal passes its own text through. A broken reply has some non-empty message,
        // and the 500 case checks only the cleared counts.
        if (QByteArray(failing) == "refused") QCOMPARE(bloc->state().message, u"no access"_s);
        if (QByteArray(failing) == "broken") QVERIFY(!bloc->state().message.isEmpty());
    }
}

// Opening branches must not change the top-level counts, and a failed child load must leave the
// tree as it was.
void KEZSearchBlocTest::branchesKeepTheTopCountsAndAFailedLoadKeepsTheTree() {
    server_->routes().Get(R"(/api/search/serviceGroup/1/(.*))",
                          [](const httplib::Request&, httplib::Response& response) {
                              // The top level has two parent nodes that have children, and
                              // allCount 40.
                              response.set_content(nodesReply(40, {1, 2}, true), "application/json");
                          });
    server_->routes().Get(R"(/api/search/loadchildren/serviceGroup/1/(\d+))",
                          [](const httplib::Request& request, httplib::Response& response) {
                              // Node 2's children fail with 500. Any other node gets three leaves
                              // with allCount 99.
                              if (request.matches[1] == "2") {
                                  response.status = 500;
                                  return;
                              }
                              response.set_content(nodesReply(99, {11, 12, 13}, false), "application/json");
                          });
    auto bloc = startBloc();
    QVERIFY(bloc);
    int delivered = 0;
    QObject context;
    // Counts every state delivered, including ones equal in their counts.
    bloc->subscribe(&context, [&delivered](const KEZSearchState&, const KEZSearchState&) { ++delivered; });
    const QString key = u"serviceGroup"_s;
    bloc->add(SearchFilterChanged{u""_s, key, 1, {}, {}});
    QTRY_COMPARE(bloc->state().searchedItems.size(), 2);
    QTRY_VERIFY(!bloc->state().loading);
    const SearchRecords rows = bloc->state().searchedItems;
    const auto first = std::dynamic_pointer_cast<MaterialGroupData>(rows[0]);
    const auto second = std::dynamic_pointer_cast<MaterialGroupData>(rows[1]);
    QVERIFY(first && second);
    QVERIFY(first->hasChildrenButNotLoaded());

    // The fourth value picks the node with code 1, and its children are added to the same record
    // object the test holds.
    bloc->add(OpenParentBranch{{u""_s, key, 1, 1, rows, {}, {}}});
    QTRY_COMPARE(first->getChildren().size(), 3);
    QTRY_VERIFY(!bloc->state().loading);
    // The child reply's allCount of 99 is ignored, and the top-level counts stay.
    QCOMPARE(bloc->state().allCount, 40);
    QCOMPARE(bloc->state().filteredCount, 2);

    const int before = delivered;
    bloc->add(ClearChildBranches{{u""_s, key, 1, 1, bloc->state().searchedItems, {}, {}}});
    QTRY_VERIFY(delivered > before);  // closing is always redrawn
    QVERIFY(first->getChildren().isEmpty());
    QVERIFY(first->hasChildrenButNotLoaded());
    QCOMPARE(bloc->state().allCount, 40);
    QCOMPARE(bloc->state().filteredCount, 2);

    // Node 2's load fails: the two rows stay, and the node is still marked as having children not
    // yet loaded.
    bloc->add(OpenParentBranch{{u""_s, key, 1, 2, bloc->state().searchedItems, {}, {}}});
    QTRY_VERIFY(!bloc->state().loading);
    // Gives any late publish time to arrive before the state is checked.
    QTest::qWait(100);
    QCOMPARE(bloc->state().searchedItems.size(), 2);  // the tree stays
    QVERIFY(second->hasChildrenButNotLoaded());       // and may be opened again
    QCOMPARE(bloc->state().allCount, 40);
}

// Built with a null repository, since neither selecting nor switching modes sends a request.
void KEZSearchBlocTest::aSelectionIsFlaggedOnlyOnce() {
    auto bloc = std::make_shared<KEZSearchBloc>(nullptr);
    const SearchRecord group = std::make_shared<AccountingCodeGroup>();
    bloc->add(SelectedItemChanged{{group}});
    QTRY_VERIFY(bloc->state().selectionChanged);
    QCOMPARE(bloc->state().selectedItems, SearchRecords{group});
    // A mode change clears the selection-changed flag but keeps the selected items.
    bloc->add(SearchModeShowChanged{});
    QTRY_VERIFY(bloc->state().searchMode);
    QVERIFY(!bloc->state().selectionChanged);
    QCOMPARE(bloc->state().selectedItems, SearchRecords{group});
}

QTEST_GUILESS_MAIN(KEZSearchBlocTest)
#include "kezsearch_bloc_test.moc"
