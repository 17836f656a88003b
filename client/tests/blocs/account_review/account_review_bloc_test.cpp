// The account browse and balance sheet holders against a scripted server:
// what each reply leaves on show, what failures say, which request's reply
// wins, what is sent, and the sheet drawn from the rows.
#include <httplib.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QtTest>
#include <mutex>

#include "blocs/accounting_balance/accounting_balance_bloc.h"
#include "blocs/accounting_balance/accounting_balance_texts.h"
#include "blocs/accounting_balance/balance_sheet.h"
#include "blocs/brows_accounts/brows_accounts_bloc.h"
#include "blocs/brows_accounts/brows_filters.h"
#include "repository/account_review_repository.h"
#include "repository/api_client.h"
#include "repository/client_settings.h"
#include "scripted_https_server.h"
#include "services/secure_store.h"
#include "test_certificates.h"
#include "test_environment.h"

using namespace Qt::StringLiterals;

namespace {

std::string browsRow(int code, double debit, double credit) {
    return R"({"accountingCode":)" + std::to_string(code) + R"(,"accountCode":"c)" + std::to_string(code) +
           R"(","accountName":"n","accountDescription":null,"hasChild":true,"fullAccountCode":"f",)"
           R"("fullAccountName":"fn","parentTypeCode":null,"parentAccountCode":null,"parentAccountName":"g",)"
           R"("sumDebit":)" +
           std::to_string(debit) + R"(,"sumCredit":)" + std::to_string(credit) + "}";
}

std::string balanceRow(int id, int type, const std::string& group, double debit, double credit) {
    return R"({"accountID":)" + std::to_string(id) +
           R"(,"accountCode":"a","accountName":"n",)"
           R"("accountDescription":null,"sumDebit":)" +
           std::to_string(debit) + R"(,"sumCredit":)" + std::to_string(credit) +
           R"(,"fiscalYearID":2,"tenantID":1,"groupEntityType":)" + std::to_string(type) +
           R"(,"accountGroupCode":1,"accountGroupName":")" + group + R"(","isLeaf":true})";
}

std::string envelope(const std::string& obj) {
    return R"({"succeded":true,"message":"","obj":)" + obj + "}";
}

// A scripted server: each path answers with its scripted status and body;
// a browse request for masterCode 1 waits before answering.
struct Fixture {
    TestEnvironment environment;
    TestCertificates certificates;
    std::unique_ptr<ScriptedHttpsServer> server;
    // The request handler locks this around every read and write of replies, browsByMasterCode,
    // bodies and fiscalYearHeaders, because it runs on the server's threads while the test thread
    // reads the same lists; reply(), sent() and the tests that read bodies directly take it too.
    std::mutex mutex;
    // Scripted status and body per request path; a path with no entry is answered 404 with an
    // empty JSON object.
    QHash<QString, QPair<int, QByteArray>> replies;
    QHash<int, QByteArray> browsByMasterCode;  // overrides the browse reply
    // Path and raw body of every request received, in arrival order, so tests can check exactly
    // what went out.
    QList<QPair<QString, QByteArray>> bodies;
    // Kept in step with bodies, one entry per request; a request without the header records an
    // empty array.
    QList<QByteArray> fiscalYearHeaders;
    // The default matches no masterCode a test sends, so nothing is delayed unless a test sets it;
    // bodies without masterCode read as 0, not as this value.
    int slowMasterCode = -100;

    // Returns false if the certificates are unusable or the server fails to start, so each test's
    // QVERIFY on it stops the test before any request is made.
    bool start() {
        // The shared store is replaced before ApiClient::init runs, so the client built below
        // never touches a store left by an earlier test.
        SecureStore::setShared(std::make_shared<InMemorySecureStore>());
        if (!certificates.isValid()) return false;
        server =
            std::make_unique<ScriptedHttpsServer>(certificates.serverCertificate(), certificates.serverKey());
        server->routes().Post(".*", [this](const httplib::Request& request, httplib::Response& response) {
            const QString path = QString::fromStdString(request.path);
            const QByteArray body = QByteArray::fromStdString(request.body);
            // Parsed from every POST body; a body that is not JSON or has no masterCode gives 0.
            const int masterCode = QJsonDocument::fromJson(body).object().value(u"masterCode"_s).toInt();
            QPair<int, QByteArray> reply{404, "{}"};
            {
                std::lock_guard lock(mutex);
                bodies.append({path, body});
                fiscalYearHeaders.append(
                    QByteArray::fromStdString(request.get_header_value("X-Fiscal-Year-ID")));
                // A path with no scripted reply keeps the 404 default set just above.
                reply = replies.value(path, reply);
                // A browse override for the request's masterCode replaces the path reply, so two
                // detail requests can get different lists at the same time.
                if (path == u"/api/accvoucher/brows" && browsByMasterCode.contains(masterCode))
                    reply = {200, browsByMasterCode.value(masterCode)};
            }
            // Sleeps after the lock is released, so the slow reply does not hold up recording or
            // answering other requests in the meantime.
            if (masterCode == slowMasterCode) std::this_thread::sleep_for(std::chrono::milliseconds(600));
            response.status = reply.first;
            response.set_content(reply.second.toStdString(), "application/json");
        });
        if (!server->start()) return false;
        // The URL and CA are written to settings before ApiClient::init, and reset comes first, so
        // the new client points at this server and not at one from a previous test.
        QSettings().setValue(client_settings::baseUrlKey, server->baseUrl());
        QSettings().setValue(client_settings::caCertificatesKey, certificates.caCertificate());
        ApiClient::reset();
        ApiClient::init();
        return true;
    }
    // Replaces the reply for the path; only requests that arrive after this call see the new one.
    void reply(const QString& path, int status, const std::string& body) {
        std::lock_guard lock(mutex);
        replies.insert(path, {status, QByteArray::fromStdString(body)});
    }
    // Counts recorded requests to the path, whatever the reply or the body.
    int sent(const QString& path) {
        std::lock_guard lock(mutex);
        return int(
            std::count_if(bodies.begin(), bodies.end(), [&](const auto& b) { return b.first == path; }));
    }
    std::shared_ptr<AccountReviewRepository> repository() {
        return std::make_shared<AccountReviewRepository>(ApiClient::sharedPointer());
    }
    // Drops the shared client so the next test's start() builds a fresh one against its own
    // server.
    ~Fixture() { ApiClient::reset(); }
};

// Default filters have empty number bounds, which refreshData turns into a value (see the
// empty-inputs row), so dereferencing here is assumed safe; the result has tenantID 1, masterLevel
// level and masterCode code.
AccountBrowsPayloadParams paramsFor(int level, int code) {
    auto params = refreshData(BrowsFilters{}, 1, level, code);
    return *params;
}

}  // namespace

class AccountReviewBlocTest : public QObject {
    Q_OBJECT

private slots:
    void filtersBecomeTheRequestBody_data();
    void filtersBecomeTheRequestBody();
    void browseRepliesLeaveTheRightLists_data();
    void browseRepliesLeaveTheRightLists();
    void theBookTravelsAsAHeaderNotInTheBody();
    void aSlowerEarlierDetailReplyIsDropped();
    void balanceRepliesLeaveTheRightRows_data();
    void balanceRepliesLeaveTheRightRows();
    void aLayoutWithNoAccountIsNotSent();
    void aLayoutIsSentColumnByColumn();
    void sheetSectionsGroupsAndTotals_data();
    void sheetSectionsGroupsAndTotals();
    void sheetBalancesWhicheverSideANetFallsOn_data();
    void sheetBalancesWhicheverSideANetFallsOn();
    void rowFiguresArePlainReals_data();
    void rowFiguresArePlainReals();
};

// A row with an empty expected body means refreshData must return no params at all.
void AccountReviewBlocTest::filtersBecomeTheRequestBody_data() {
    QTest::addColumn<QString>("fromNumber");
    QTest::addColumn<QString>("toNumber");
    QTest::addColumn<int>("stateIndex");
    QTest::addColumn<QList<int>>("toggles");
    QTest::addColumn<QByteArray>("expected");  // "" when nothing can be sent
    const QByteArray dates = R"("fromDate":null,"toDate":null,)";
    // Empty bounds become null, stateIndex 0 becomes voucherState true, and with no toggles all
    // four types 2, 3, 5 and 7 are sent.
    QTest::newRow("empty inputs: null bounds, certified only, every type")
        << u""_s << u""_s << 0 << QList<int>{}
        << dates +
               R"("fromNumber":null,"toNumber":null,"voucherType":[2,3,5,7],"voucherState":true,)"
               R"("tenantID":4,"masterCode":-1,"masterLevel":0,"slaveLevel":null,"includeEmptyCodes":true)";
    // Toggling 2, 3, 5 and 7 clears every type; the later 5 then 2 add them back in that order,
    // giving [5,2] and not [2,5]; spaces around the upper bound are trimmed and the largest qint64
    // is accepted; stateIndex 1 gives voucherState false.
    QTest::newRow("numbers, every state, types re-ticked in the order ticked")
        << u"12"_s << u" 9223372036854775807 "_s << 1 << QList<int>{2, 3, 5, 7, 5, 2}
        << dates +
               R"("fromNumber":12,"toNumber":9223372036854775807,"voucherType":[5,2],"voucherState":false,)"
               R"("tenantID":4,"masterCode":-1,"masterLevel":0,"slaveLevel":null,"includeEmptyCodes":true)";
    QTest::newRow("every type cleared: an empty list")
        << u""_s << u""_s << 0 << QList<int>{7, 5, 3, 2}
        << dates +
               R"("fromNumber":null,"toNumber":null,"voucherType":[],"voucherState":true,)"
               R"("tenantID":4,"masterCode":-1,"masterLevel":0,"slaveLevel":null,"includeEmptyCodes":true)";
    // One more than the largest qint64 can't be read as a number, so refreshData refuses to build
    // params rather than sending a wrong bound.
    QTest::newRow("a number beyond 64 bits: nothing to send")
        << u"9223372036854775808"_s << u""_s << 0 << QList<int>{} << QByteArray();
    QTest::newRow("an upper bound beyond 64 bits too")
        << u"1"_s << u"99999999999999999999"_s << 0 << QList<int>{} << QByteArray();
}

// Feeds each row's inputs through BrowsFilters and refreshData with tenant 4, level 0 and
// masterCode -1, the values in every expected body.
void AccountReviewBlocTest::filtersBecomeTheRequestBody() {
    QFETCH(QString, fromNumber);
    QFETCH(QString, toNumber);
    QFETCH(int, stateIndex);
    QFETCH(QList<int>, toggles);
    QFETCH(QByteArray, expected);
    BrowsFilters filters;
    filters.fromNumber = fromNumber;
    filters.toNumber = toNumber;
    filters.stateIndex = stateIndex;
    for (const int code : toggles) filters.toggleType(code);
    const auto params = refreshData(filters, 4, 0, -1);
    if (expected.isEmpty()) {
        QVERIFY(!params);
        return;
    }
    QVERIFY(params);
    // Compared as exact text, so key order, spelling and null output all matter, not only the
    // parsed values.
    QCOMPARE(params->toJsonText(), "{" + expected + "}");
}

void AccountReviewBlocTest::browseRepliesLeaveTheRightLists_data() {
    QTest::addColumn<bool>("detail");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("rows");         // -1: the list from before stays
    QTest::addColumn<QString>("failure");  // "*": some failure text
    const auto b = [](const std::string& s) { return QByteArray::fromStdString(s); };
    const std::string two = "[" + browsRow(1, 100, 0) + "," + browsRow(2, 0, 40) + "]";
    QTest::newRow("master rows") << false << 200 << b(envelope(two)) << 2 << u""_s;
    // A null obj is read as an empty list with no failure, unlike a missing field, which fails the
    // whole reply.
    QTest::newRow("master null list: empty") << false << 200 << b(envelope("null")) << 0 << u""_s;
    QTest::newRow("master refused with 500: said, rows kept")
        << false << 500 << b(R"({"succeded":false,"message":"down","obj":null})") << -1 << u"down"_s;
    QTest::newRow("master refused with succeded false")
        << false << 200 << b(R"({"succeded":false,"message":"no book","obj":null})") << -1 << u"no book"_s;
    // The row has no sumDebit, so the parse fails; the one-row list already on show must stay, and
    // the failure text must not be empty.
    QTest::newRow("master row without sumDebit: said, rows kept")
        << false << 200
        << b(envelope(R"([{"accountingCode":1,"accountCode":"1","accountName":"n",)"
                      R"("hasChild":true,"fullAccountCode":"1","fullAccountName":"n",)"
                      R"("sumCredit":0}])"))
        << -1 << u"*"_s;
    QTest::newRow("detail rows") << true << 200 << b(envelope(two)) << 2 << u""_s;
    QTest::newRow("detail null list: an empty detail") << true << 200 << b(envelope("null")) << 0 << u""_s;
    // On a detail failure slaveRows stays unset, not an empty list, and the master list is
    // unaffected.
    QTest::newRow("detail failed: said, master untouched")
        << true << 503 << b(R"({"succeded":false,"message":"busy","obj":null})") << -1 << u"busy"_s;
}

void AccountReviewBlocTest::browseRepliesLeaveTheRightLists() {
    QFETCH(bool, detail);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, rows);
    QFETCH(QString, failure);
    Fixture f;
    QVERIFY(f.start());
    BrowsAccountsBloc bloc(f.repository());
    // A master list of one row on show first.
    f.reply(u"/api/accvoucher/brows"_s, 200, envelope("[" + browsRow(9, 5, 5) + "]"));
    bloc.add(BrowsStarted{{paramsFor(0, 0)}});
    QTRY_VERIFY(bloc.state().masterRows.size() == 1 && !bloc.state().isLoading);
    const auto before = bloc.state();

    f.reply(u"/api/accvoucher/brows"_s, status, body.toStdString());
    QList<BrowsAccountsState> seen;
    QObject context;
    // Subscribed only after the first load settles, so seen holds just the states caused by the
    // event under test.
    bloc.subscribe(&context, [&](const auto&, const auto& next) { seen.append(next); });
    if (detail)
        bloc.add(BrowsMasterCodeRequested{{paramsFor(1, 9)}});
    else
        bloc.add(BrowsStarted{{paramsFor(0, -1)}});
    // Waits for the state to settle with both loading flags off, whichever list the event touched.
    QTRY_VERIFY(!seen.isEmpty() && !seen.last().isLoading && !seen.last().isLoadingSlave);
    // The first state emitted by the event must show the loading flag for the list being fetched.
    QVERIFY(detail ? seen.first().isLoadingSlave : seen.first().isLoading);
    const BrowsAccountsState& last = bloc.state();
    const QString shownFailure = detail ? last.slaveFailure : last.masterFailure;
    if (failure.isEmpty())
        QVERIFY(shownFailure.isEmpty());
    else if (failure == u"*")
        QVERIFY(!shownFailure.isEmpty());
    else
        QVERIFY2(shownFailure.contains(failure), qPrintable(shownFailure));
    // A detail event must leave masterRows equal to before; a failed detail leaves slaveRows
    // empty, a good one sets it to the reply's row count.
    if (detail) {
        QCOMPARE(last.masterRows, before.masterRows);  // the master list stays
        if (rows < 0)
            QVERIFY(!last.slaveRows);
        else
            QCOMPARE(last.slaveRows->size(), rows);
        return;
    }
    // Any master reply, whether good or failed, leaves no detail list on show.
    QVERIFY(!last.slaveRows);
    if (rows < 0) {
        QCOMPARE(last.masterRows, before.masterRows);
        QCOMPARE(last.masterParams, before.masterParams);  // still the filters of what is on show
        return;
    }
    QCOMPARE(last.masterRows.size(), rows);
    QVERIFY(last.masterParams);
    // On success masterParams is the request just sent, masterCode -1, not the 0 from the first
    // load.
    QCOMPARE(last.masterParams->masterCode, -1);
    if (rows == 2) {
        // std::to_string wrote 100 as "100.000000" in the reply, yet the row holds the whole
        // number 100 as a qint64.
        QCOMPARE(last.masterRows[0]->sumDebit, qint64(100));
        QCOMPARE(last.masterRows[1]->sumCredit, qint64(40));
    }
}

void AccountReviewBlocTest::theBookTravelsAsAHeaderNotInTheBody() {
    Fixture f;
    QVERIFY(f.start());
    // Scope 1 and 77: the browse request must carry 77 in the X-Fiscal-Year-ID header and not as a
    // body field.
    ApiClient::shared().setScope(1, 77);
    f.reply(u"/api/accvoucher/brows"_s, 200, envelope("[]"));
    BrowsAccountsBloc bloc(f.repository());
    bloc.add(BrowsStarted{{paramsFor(0, 0)}});
    QTRY_COMPARE(f.sent(u"/api/accvoucher/brows"_s), 1);
    QTRY_VERIFY(!bloc.state().isLoading);
    // The server thread appends to these lists, so they are read under the fixture's lock.
    std::lock_guard lock(f.mutex);
    QCOMPARE(f.fiscalYearHeaders.last(), QByteArray("77"));
    const QJsonObject body = QJsonDocument::fromJson(f.bodies.last().second).object();
    QVERIFY(!body.contains(u"fiscalYearID"_s));
    QCOMPARE(body.value(u"masterCode"_s).toInt(), 0);
}

void AccountReviewBlocTest::aSlowerEarlierDetailReplyIsDropped() {
    Fixture f;
    QVERIFY(f.start());
    // Requests for masterCode 1 sleep 600 ms before answering; requests for 2 answer at once with
    // a two-row list.
    f.slowMasterCode = 1;
    f.browsByMasterCode.insert(1, QByteArray::fromStdString(envelope("[" + browsRow(11, 1, 0) + "]")));
    f.browsByMasterCode.insert(
        2, QByteArray::fromStdString(envelope("[" + browsRow(21, 2, 0) + "," + browsRow(22, 3, 0) + "]")));
    BrowsAccountsBloc bloc(f.repository());
    // Detail for row 1 is requested first, and row 2 is requested 50 ms later, while the reply for
    // row 1 is still being delayed.
    bloc.add(BrowsMasterCodeRequested{{paramsFor(1, 1)}});
    QTest::qWait(50);
    bloc.add(BrowsMasterCodeRequested{{paramsFor(1, 2)}});
    QTRY_COMPARE(f.sent(u"/api/accvoucher/brows"_s), 2);
    QTRY_VERIFY(bloc.state().slaveRows && !bloc.state().isLoadingSlave);
    // 50 + 900 ms is well past the 600 ms delay, so the reply for row 1 has arrived; the detail
    // must still be the two rows for row 2, starting with accountingCode 21.
    QTest::qWait(900);  // the slow reply for row 1 has come by now
    QCOMPARE(bloc.state().slaveRows->size(), 2);
    QCOMPARE(bloc.state().slaveRows->first()->accountingCode, 21);
}

void AccountReviewBlocTest::balanceRepliesLeaveTheRightRows_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("rows");  // -1: the rows from before stay and a failure is said
    const auto b = [](const std::string& s) { return QByteArray::fromStdString(s); };
    // The load reply nests its rows under obj.rows; a row with every field, including isLeaf,
    // parses as one row.
    QTest::newRow("rows under obj.rows")
        << 200 << b(envelope(R"({"rows":[)" + balanceRow(1, 11, "A", 10, 0) + "]}")) << 1;
    QTest::newRow("rows null: empty") << 200 << b(envelope(R"({"rows":null})")) << 0;
    QTest::newRow("obj missing: a failure") << 200 << b(R"({"succeded":true,"message":""})") << -1;
    QTest::newRow("obj null: a failure") << 200 << b(envelope("null")) << -1;
    // The flat array the save endpoint returns (as scripted in aLayoutIsSentColumnByColumn) is not
    // accepted as a load reply.
    QTest::newRow("rows given flat, as the save answers: a failure") << 200 << b(envelope("[]")) << -1;
    QTest::newRow("server error") << 500 << b(R"({"succeded":false,"message":"x","obj":null})") << -1;
    // Same fields as balanceRow except isLeaf, so a missing isLeaf alone fails the reply.
    QTest::newRow("a row without isLeaf")
        << 200
        << b(envelope(R"({"rows":[{"accountID":1,"accountCode":"1","accountName":"n","sumDebit":0,)"
                      R"("sumCredit":0,"fiscalYearID":1,"tenantID":1,"groupEntityType":11,)"
                      R"("accountGroupCode":1,"accountGroupName":"g"}]})"))
        << -1;
}

void AccountReviewBlocTest::balanceRepliesLeaveTheRightRows() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, rows);
    Fixture f;
    QVERIFY(f.start());
    AccountingBalanceBloc bloc(f.repository());
    // Two rows are loaded first so that a failing reply can be checked to leave exactly these two
    // rows in place.
    f.reply(
        u"/api/account/loadbalance"_s, 200,
        envelope(R"({"rows":[)" + balanceRow(5, 12, "B", 1, 0) + "," + balanceRow(6, 12, "B", 1, 0) + "]}"));
    AccountingBalanceId id;
    id.tenantID = 1;
    id.fiscalYearID = 2;
    bloc.add(LoadAccountingBalance{{}, id});
    QTRY_VERIFY(bloc.state().balanceData.size() == 2 && !bloc.state().isLoading);
    const auto before = bloc.state().balanceData;

    f.reply(u"/api/account/loadbalance"_s, status, body.toStdString());
    bool sawLoading = false;
    QObject context;
    // sawLoading proves the second load went through a loading state; without it the first QTRY
    // could pass on the settled state of the first load.
    bloc.subscribe(&context, [&](const auto&, const auto& next) { sawLoading |= next.isLoading; });
    bloc.add(LoadAccountingBalance{{}, id});
    QTRY_VERIFY(sawLoading && !bloc.state().isLoading);
    {
        std::lock_guard lock(f.mutex);
        // The load body holds only tenantID and fiscalYearID, in that order, from the
        // AccountingBalanceId.
        QCOMPARE(f.bodies.last().second, QByteArray(R"({"tenantID":1,"fiscalYearID":2})"));
    }
    if (rows < 0) {
        QVERIFY(!bloc.state().failure.isEmpty());
        // Every failure text, whatever its cause, begins with the failedPrefix text.
        QVERIFY(bloc.state().failure.startsWith(QString::fromUtf16(AccountingBalanceTexts::failedPrefix)));
        QCOMPARE(bloc.state().balanceData, before);
        return;
    }
    QVERIFY(bloc.state().failure.isEmpty());
    QCOMPARE(bloc.state().balanceData.size(), rows);
}

void AccountReviewBlocTest::aLayoutWithNoAccountIsNotSent() {
    Fixture f;
    QVERIFY(f.start());
    f.reply(u"/api/account/savebalance"_s, 200, envelope("[]"));
    AccountingBalanceBloc bloc(f.repository());
    SaveAccountingBalance save;
    // Eleven and ten empty groups: there are lists but not a single account anywhere, which counts
    // as nothing to save.
    for (int i = 0; i < 11; ++i) save.firstColumn.append(QList<AccountingCodeId>());
    for (int i = 0; i < 10; ++i) save.secondColumn.append(QList<AccountingCodeId>());
    bloc.add(save);
    QTRY_VERIFY(!bloc.state().notice.isEmpty());
    QCOMPARE(bloc.state().notice, QString::fromUtf16(AccountingBalanceTexts::nothingToSave));
    // noticeSerial is bumped on each notice, so the same notice a second time still makes a new
    // state instead of one equal to the last.
    const int serial = bloc.state().noticeSerial;
    bloc.add(save);  // said again, not swallowed as an equal state
    QTRY_COMPARE(bloc.state().noticeSerial, serial + 1);
    // Gives any stray save request time to reach the server before checking that none was sent.
    QTest::qWait(100);
    QCOMPARE(f.sent(u"/api/account/savebalance"_s), 0);
}

void AccountReviewBlocTest::aLayoutIsSentColumnByColumn() {
    Fixture f;
    QVERIFY(f.start());
    f.reply(u"/api/account/savebalance"_s, 200,
            envelope("[" + balanceRow(1, 11, "A", 10, 0) + "," + balanceRow(2, 17, "E", 0, 10) + "]"));
    AccountingBalanceBloc bloc(f.repository());
    SaveAccountingBalance save;
    // AccountingCodeId(3, 1) is sent as accountID 3 and tenantID 1; empty groups stay in place as
    // [] in each column.
    save.firstColumn = {{AccountingCodeId(3, 1), AccountingCodeId(4, 1)}, {}};
    save.secondColumn = {{}, {AccountingCodeId(9, 1)}};
    bloc.add(save);
    // The save reply is a flat array of two rows, and it becomes the balance data on show.
    QTRY_COMPARE(bloc.state().balanceData.size(), 2);
    QVERIFY(!bloc.state().isLoading);
    std::lock_guard lock(f.mutex);
    QCOMPARE(f.bodies.last().second,
             QByteArray(R"({"firstColumn":[[{"accountID":3,"tenantID":1},{"accountID":4,"tenantID":1}],[]],)"
                        R"("secondColumn":[[],[{"accountID":9,"tenantID":1}]]})"));
}

namespace {

// Only the four fields the sheet reads are set; every other field keeps its default.
std::shared_ptr<BalanceData> row(int type, const QString& group, qint64 debit, qint64 credit) {
    auto r = std::make_shared<BalanceData>();
    r->groupEntityType = type;
    r->accountGroupName = group;
    r->sumDebit = debit;
    r->sumCredit = credit;
    return r;
}

}  // namespace

void AccountReviewBlocTest::sheetSectionsGroupsAndTotals_data() {
    using Rows = QList<std::shared_ptr<BalanceData>>;
    QTest::addColumn<Rows>("rows");
    // Six totals, matched by index to kBalanceSectionTypes, which the test checks section by
    // section.
    QTest::addColumn<QList<qint64>>("totals");  // T(11), T(12), T(13), T(15), T(16), T(17)
    QTest::addColumn<QStringList>("groups11");
    QTest::newRow("no rows: six empty sections")
        << Rows{} << QList<qint64>{0, 0, 0, 0, 0, 0} << QStringList{};
    // Types 14, 21 and 31 are not among the six sections, so they add to no total and form no
    // group.
    QTest::newRow("other entity types count nowhere")
        << Rows{row(14, u"x"_s, 5, 0), row(21, u"y"_s, 7, 0), row(31, u"z"_s, 0, 9)}
        << QList<qint64>{0, 0, 0, 0, 0, 0} << QStringList{};
    // Type 11 totals debit minus credit: 100 + 50 + (30 - 10) = 170; both A rows fall in one
    // group, which stays first because A was seen first.
    QTest::newRow("groups keep the order of first use")
        << Rows{row(11, u"A"_s, 100, 0), row(11, u"B"_s, 50, 0), row(11, u"A"_s, 30, 10)}
        << QList<qint64>{170, 0, 0, 0, 0, 0} << QStringList{u"A"_s, u"B"_s};
    // Types 13, 15, 16 and 17 total credit minus debit: 40, 500, 300 - 100 = 200, and 260.
    QTest::newRow("credit sections total their size, not zero")
        << Rows{row(13, u"D"_s, 0, 40), row(15, u"L"_s, 0, 500), row(16, u"N"_s, 100, 300),
                row(17, u"E"_s, 0, 260)}
        << QList<qint64>{0, 0, 40, 500, 200, 260} << QStringList{};
    // 500 credit less 120 debit leaves a total of 380 for type 15.
    QTest::newRow("a debit row inside a credit section lowers its total")
        << Rows{row(15, u"L"_s, 0, 500), row(15, u"L"_s, 120, 0)} << QList<qint64>{0, 0, 0, 380, 0, 0}
        << QStringList{};
}

void AccountReviewBlocTest::sheetSectionsGroupsAndTotals() {
    using Rows = QList<std::shared_ptr<BalanceData>>;
    QFETCH(Rows, rows);
    QFETCH(QList<qint64>, totals);
    QFETCH(QStringList, groups11);
    const BalanceSheet sheet = buildBalanceSheet(rows);
    // All six sections exist even when no row falls in them, always in the order of
    // kBalanceSectionTypes.
    QCOMPARE(sheet.sections.size(), 6);
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(sheet.sections[i].entityType, kBalanceSectionTypes[i]);
        QCOMPARE(sheet.total(kBalanceSectionTypes[i]), totals[i]);
    }
    // Assets are T(11) + T(12) - T(13), and the other side is T(15) + T(16) + T(17).
    QCOMPARE(sheet.totalAssets(), totals[0] + totals[1] - totals[2]);
    QCOMPARE(sheet.totalLiabilitiesAndEquity(), totals[3] + totals[4] + totals[5]);
    QStringList names;
    for (const auto& group : sheet.sections[0].groups) names.append(group.name);
    QCOMPARE(names, groups11);
    if (groups11 == QStringList{u"A"_s, u"B"_s}) {
        // Groups hold the very row pointers passed in, in input order: A has rows 0 and 2, B has
        // row 1.
        QCOMPARE(sheet.sections[0].groups[0].rows, (Rows{rows[0], rows[2]}));
        QCOMPARE(sheet.sections[0].groups[1].rows, (Rows{rows[1]}));
    }
}

// Books whose vouchers balance, as the server answers them (the current
// result closing the equity): the two sides agree, and a section whose net
// runs against its side takes away from its side's total.
void AccountReviewBlocTest::sheetBalancesWhicheverSideANetFallsOn_data() {
    using Rows = QList<std::shared_ptr<BalanceData>>;
    QTest::addColumn<Rows>("rows");
    // Example from the loss row: cash 300 - 150 = 150 is T(11); equity is 100 credit from capital
    // plus a result of 0 - 150, so T(17) = -50.
    QTest::addColumn<QList<qint64>>("totals");  // T(11), T(12), T(13), T(15), T(16), T(17)
    // Loss row: assets are 150 + 0 - 0 = 150 and the other side is 200 + 0 - 50 = 150; overdrawn
    // row: -200 + 300 = 100 against capital 100.
    QTest::addColumn<double>("side");           // total assets = total liabilities and equity
    // Capital 1400 as cash 1000 and equipment 400; sales 300 in cash; 40 of depreciation.
    QTest::newRow("ordinary profit") << Rows{row(11, u"cash"_s, 1300, 0), row(12, u"equipment"_s, 400, 0),
                                             row(13, u"depr"_s, 0, 40), row(17, u"capital"_s, 0, 1400),
                                             row(17, u"result"_s, 0, 260)}
                                     << QList<qint64>{1300, 400, 40, 0, 0, 1660} << 1660.0;
    // Capital 100 and a loan of 200 in cash; expenses of 150 paid: equity -50.
    QTest::newRow("a loss larger than the capital")
        << Rows{row(11, u"cash"_s, 300, 150), row(15, u"loan"_s, 0, 200), row(17, u"capital"_s, 0, 100),
                row(17, u"result"_s, 150, 0)}
        << QList<qint64>{150, 0, 0, 200, 0, -50} << 150.0;
    // Capital 100 in the bank; equipment of 300 paid from it.
    QTest::newRow("an overdrawn bank")
        << Rows{row(11, u"bank"_s, 100, 300), row(12, u"equipment"_s, 300, 0), row(17, u"capital"_s, 0, 100)}
        << QList<qint64>{-200, 300, 0, 0, 0, 100} << 100.0;
    // Capital 500 in cash; goods of 100 on credit; the supplier paid 150.
    QTest::newRow("an overpaid supplier")
        << Rows{row(11, u"goods"_s, 100, 0), row(11, u"cash"_s, 500, 150), row(15, u"supplier"_s, 150, 100),
                row(17, u"capital"_s, 0, 500)}
        << QList<qint64>{450, 0, 0, -50, 0, 500} << 450.0;
    // With no rows both sides are 0, so an empty sheet still balances.
    QTest::newRow("every section empty") << Rows{} << QList<qint64>{0, 0, 0, 0, 0, 0} << 0.0;
}

// Overpaid supplier: T(11) = 100 + (500 - 150) = 450, T(15) = 100 - 150 = -50, and 450 = -50 +
// 500, so a negative section total lowers its side instead of moving to the other.
void AccountReviewBlocTest::sheetBalancesWhicheverSideANetFallsOn() {
    using Rows = QList<std::shared_ptr<BalanceData>>;
    QFETCH(Rows, rows);
    QFETCH(QList<qint64>, totals);
    QFETCH(double, side);
    const BalanceSheet sheet = buildBalanceSheet(rows);
    for (int i = 0; i < 6; ++i) QCOMPARE(sheet.total(kBalanceSectionTypes[i]), totals[i]);
    QCOMPARE(sheet.totalAssets(), side);
    QCOMPARE(sheet.totalLiabilitiesAndEquity(), side);
}

// plainReal always writes a decimal point with at least one digit after it, never an exponent,
// writes -0.0 as 0.0, and writes 0.1 in its shortest form.
void AccountReviewBlocTest::rowFiguresArePlainReals_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 1500.0 << u"1500.0"_s;
    QTest::newRow("negative fraction") << -250.5 << u"-250.5"_s;
    QTest::newRow("zero") << 0.0 << u"0.0"_s;
    QTest::newRow("negative zero") << -0.0 << u"0.0"_s;
    QTest::newRow("large, no exponent") << 12345678901234.0 << u"12345678901234.0"_s;
    QTest::newRow("shortest form") << 0.1 << u"0.1"_s;
}

void AccountReviewBlocTest::rowFiguresArePlainReals() {
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(plainReal(value), text);
}

QTEST_GUILESS_MAIN(AccountReviewBlocTest)
#include "account_review_bloc_test.moc"
