// The REST client against a scripted HTTPS server on loopback: bearer tokens,
// one renewal for every request that fails with 401, and TLS trust.
#include "repository/api_client.h"

#include <httplib.h>

#include <QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "await_task.h"
#include "repository/auth_repository.h"
#include "repository/client_settings.h"
#include "scripted_https_server.h"
#include "services/secure_store.h"
#include "test_certificates.h"
#include "test_environment.h"

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// What the server saw, shared with its handler threads.
struct ServerLog {
    // Guards the release flags and the lists below, which the server's handler threads and the
    // test thread both touch; `changed` is always waited on while holding it.
    std::mutex mutex;
    // Notified when the test releases a held renewal or the slow request, and after each 401 from
    // the data route.
    std::condition_variable changed;
    // The counters are atomic so the test can read them with load() while handler threads may
    // still be updating them.
    std::atomic<int> refreshCalls{0};
    std::atomic<int> unauthorized{0};
    std::atomic<int> dataCalls{0};
    // How "/api/auth/refresh" answers: grant returns both tokens, withoutRefreshToken returns only
    // an access token, and refuse answers 401 with no body.
    enum class Renewal { grant, withoutRefreshToken, refuse };
    std::atomic<Renewal> renewal{Renewal::grant};
    // While held, the renewal answers only once the test releases it.
    bool holdRenewal = false;
    // Set only by releaseRenewal, under the mutex. The renewal handler's wait predicate reads it.
    bool renewalReleased = false;

    // The flag is set under the lock and notify_all follows after the lock is dropped. A handler
    // that checks the predicate just before waiting therefore cannot miss the release.
    void releaseRenewal() {
        {
            std::lock_guard lock(mutex);
            renewalReleased = true;
        }
        changed.notify_all();
    }
    // Raw body of each renewal request, in arrival order, so a test can check which refresh token
    // was sent.
    QList<QByteArray> refreshBodies;
    // One entry per "/api/data" call: the Authorization header, or nullopt when it was absent.
    // This lets a test tell a missing header apart from an empty one.
    QList<std::optional<std::string>> authorizations;
    // "/api/slow" answers only once released.
    std::atomic<bool> slowArrived{false};
    bool slowReleased = false;
    // Same pattern as releaseRenewal, for the handler blocked in "/api/slow".
    void releaseSlow() {
        {
            std::lock_guard lock(mutex);
            slowReleased = true;
        }
        changed.notify_all();
    }
    // Path and query of each "/api/accvoucher/insertline" request.
    QStringList insertLines;
};

// Collects the outcome of a call, success or failure.
struct Outcome {
    // attempt sets exactly one of these two fields.
    std::optional<ApiResponse> response;
    std::optional<ApiFailure> failure;
};

// Takes the path by value so the coroutine frame keeps its own copy while it is suspended. Only
// ApiFailure is caught; any other exception propagates to whoever awaits the task.
QCoro::Task<Outcome> attempt(QString path) {
    Outcome outcome;
    try {
        outcome.response = co_await ApiClient::client().get(path);
    } catch (const ApiFailure& failure) {
        outcome.failure = failure;
    }
    co_return outcome;
}

// Creates every task before awaiting any. QCoro tasks start running when created, so all requests
// are in flight together and can meet the same renewal. Outcomes come back in the order of paths.
std::vector<Outcome> runAll(const QStringList& paths) {
    std::vector<QCoro::Task<Outcome>> tasks;
    for (const QString& path : paths) tasks.push_back(attempt(path));
    std::vector<Outcome> outcomes;
    for (auto& task : tasks) outcomes.push_back(awaitTask(std::move(task)));
    return outcomes;
}

}  // namespace

// Each test starts its own server through startServer. init and cleanup reset the shared client
// around it, so no test sees another's tokens, scope or connections.
class ApiClientTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void concurrentUnauthorizedRequestsShareOneRenewal_data();
    void concurrentUnauthorizedRequestsShareOneRenewal();
    void renewalWithoutRefreshTokenFailsEveryWaitingCaller();
    void renewalRefusedFailsEveryWaitingCaller();
    void requestIsRepeatedAtMostTwice();
    void otherFailuresNeverRenew_data();
    void otherFailuresNeverRenew();
    void unauthorizedWithoutRefreshTokenDeletesTokens();
    void noStoredTokenSendsNoAuthorization();
    void failureTextNamesTheStatus();
    void refusalTellsTheServersMessage_data();
    void refusalTellsTheServersMessage();
    void unauthorizedForAnOldTokenIsRepeatedWithTheNewOne();
    void queryTravelsApartFromThePath();
    void scopeHeadersGoWithEveryRequestOnceChosen();
    void passwordChangeNeedsNoReasonPhrase();
    void connectionFailureReachesTheCaller();
    void untrustedServerIsRefusedUnlessItsAuthorityIsConfigured();

private:
    void startServer();

    // Created once per run in initTestCase; the environment, server, store and log are rebuilt for
    // each test.
    std::unique_ptr<TestCertificates> certificates_;
    std::unique_ptr<TestEnvironment> environment_;
    std::unique_ptr<ScriptedHttpsServer> server_;
    // Installed with SecureStore::setShared, so the client reads and writes the tokens the test
    // seeds and inspects.
    std::shared_ptr<InMemorySecureStore> store_;
    // Held by shared_ptr so each handler lambda captures its own reference and the log outlives
    // any handler thread.
    std::shared_ptr<ServerLog> log_;
};

// If the certificates cannot be built, QVERIFY2 fails here and every test in the run is skipped.
void ApiClientTest::initTestCase() {
    certificates_ = std::make_unique<TestCertificates>();
    QVERIFY2(certificates_->isValid(), qPrintable(certificates_->error()));
}

// A fresh ServerLog per test, so counters, lists and release flags start at zero and false.
void ApiClientTest::init() {
    environment_ = std::make_unique<TestEnvironment>();
    store_ = std::make_shared<InMemorySecureStore>();
    SecureStore::setShared(store_);
    log_ = std::make_shared<ServerLog>();
    ApiClient::reset();
}

void ApiClientTest::cleanup() {
    ApiClient::reset();  // closes the client's connections first
    server_.reset();
}

// Routes: "/api/data/<n>" answers {"n": n} to the bearer "fresh-access" and
// 401 to any other; "/api/forbidden" 403; "/api/broken" 500; "/api/always401"
// 401 whatever the token. The renewal hands out "fresh-access"; a held
// renewal waits until the test releases it.
void ApiClientTest::startServer() {
    // Routes are registered before start. The base URL and CA settings are written before
    // ApiClient::init, because init is what picks up the new server.
    server_ =
        std::make_unique<ScriptedHttpsServer>(certificates_->serverCertificate(), certificates_->serverKey());
    // Copied so the lambdas capture the shared_ptr rather than this.
    auto log = log_;
    auto& routes = server_->routes();
    // The (\d+) group becomes matches[1] and is echoed back. For example, "/api/data/7" with
    // "Bearer fresh-access" answers {"n":7}.
    routes.Get(R"(/api/data/(\d+))", [log](const httplib::Request& request, httplib::Response& response) {
        log->dataCalls++;
        {
            std::lock_guard lock(log->mutex);
            // Recorded before the token check, so requests answered 401 are logged too.
            log->authorizations.append(request.has_header("Authorization")
                                           ? std::optional(request.get_header_value("Authorization"))
                                           : std::nullopt);
        }
        // A request with no Authorization header yields an empty string here, so it is also
        // answered 401.
        if (request.get_header_value("Authorization") != "Bearer fresh-access") {
            response.status = 401;
            log->unauthorized++;
            log->changed.notify_all();
            return;
        }
        response.set_content("{\"n\":" + request.matches[1].str() + "}", "application/json");
    });
    // Blocks its handler thread for up to 30 s until releaseSlow. The header was fixed when the
    // request was sent, so a request that left with "stale-access" still gets 401 even if a
    // renewal finished in the meantime.
    routes.Get("/api/slow", [log](const httplib::Request& request, httplib::Response& response) {
        {
            std::unique_lock lock(log->mutex);
            log->slowArrived = true;
            log->changed.wait_for(lock, 30s, [&] { return log->slowReleased; });
        }
        response.status = request.get_header_value("Authorization") == "Bearer fresh-access" ? 200 : 401;
        response.set_content("{}", "application/json");
    });
    // request.path excludes the query, so a query written into the path string and one passed
    // separately log identically if both reach the server as a real query.
    routes.Post("/api/accvoucher/insertline",
                [log](const httplib::Request& request, httplib::Response& response) {
                    {
                        std::lock_guard lock(log->mutex);
                        log->insertLines.append(QString::fromStdString(
                            request.path + " detailPageSize=" + request.get_param_value("detailPageSize")));
                    }
                    response.set_content("{}", "application/json");
                });
    // A header that was not sent comes back as an empty string, which is what the scope test
    // compares against.
    routes.Get("/api/headers", [](const httplib::Request& request, httplib::Response& response) {
        response.set_content("{\"tenant\":\"" + request.get_header_value("X-Tenant-ID") + "\",\"year\":\"" +
                                 request.get_header_value("X-Fiscal-Year-ID") + "\"}",
                             "application/json");
    });
    // Echoes the status and body taken from the query; std::stoi needs a numeric status, which
    // every data row supplies.
    routes.Get("/api/refused", [](const httplib::Request& request, httplib::Response& response) {
        response.status = std::stoi(request.get_param_value("status"));
        response.set_content(request.get_param_value("body"), "application/json");
    });
    routes.Get("/api/forbidden", [](const httplib::Request&, httplib::Response& response) {
        response.status = 403;
        response.set_content("{\"message\":\"no\"}", "application/json");
    });
    // Empty body, so the failure text can only draw on the status.
    routes.Get("/api/broken",
               [](const httplib::Request&, httplib::Response& response) { response.status = 500; });
    // Counts into dataCalls so the repeat test can count attempts; it never checks the token.
    routes.Get("/api/always401", [log](const httplib::Request&, httplib::Response& response) {
        log->dataCalls++;
        response.status = 401;
    });
    // The call number is taken before waiting. The first renewal hands out "refresh-1" and the
    // second "refresh-2". A held renewal waits up to 30 s, then answers according to the renewal
    // mode.
    routes.Post("/api/auth/refresh", [log](const httplib::Request& request, httplib::Response& response) {
        const int call = ++log->refreshCalls;
        {
            std::unique_lock lock(log->mutex);
            log->refreshBodies.append(QByteArray::fromStdString(request.body));
            log->changed.wait_for(lock, 30s, [&] { return !log->holdRenewal || log->renewalReleased; });
        }
        if (log->renewal == ServerLog::Renewal::refuse) {
            response.status = 401;
            return;
        }
        if (log->renewal == ServerLog::Renewal::withoutRefreshToken) {
            response.set_content(R"({"accessToken":"fresh-access"})", "application/json");
            return;
        }
        response.set_content(
            QStringLiteral("{\"accessToken\":\"fresh-access\",\"refreshToken\":\"refresh-%1\"}")
                .arg(call)
                .toStdString(),
            "application/json");
    });
    // QVERIFY in this helper only returns from startServer. The failure is recorded, but the
    // calling test keeps running.
    QVERIFY(server_->start());
    QSettings().setValue(client_settings::baseUrlKey, server_->baseUrl());
    QSettings().setValue(client_settings::caCertificatesKey, certificates_->caCertificate());
    ApiClient::init();
}

// Three requests and fifty requests, both of which must be served by a single renewal.
void ApiClientTest::concurrentUnauthorizedRequestsShareOneRenewal_data() {
    QTest::addColumn<int>("requests");
    QTest::newRow("three") << 3;
    QTest::newRow("fifty") << 50;
}

void ApiClientTest::concurrentUnauthorizedRequestsShareOneRenewal() {
    QFETCH(int, requests);
    startServer();
    // Set before any request goes out, so the first renewal blocks until released and every other
    // 401 has to queue behind it.
    log_->holdRenewal = true;
    awaitTask(store_->write(u"access_token"_s, u"stale-access"_s));
    awaitTask(store_->write(u"refresh_token"_s, u"refresh-0"_s));

    std::vector<QCoro::Task<Outcome>> tasks;
    for (int n = 1; n <= requests; ++n) tasks.push_back(attempt(QStringLiteral("/api/data/%1").arg(n)));
    // Every request has failed with 401 and waits for the one renewal.
    QTRY_COMPARE_WITH_TIMEOUT(ApiClient::shared()._retryQueue.size(), requests, 30000);
    // Still true because the held renewal has not answered yet.
    QVERIFY(ApiClient::shared().isRefreshing);
    log_->releaseRenewal();
    std::vector<Outcome> outcomes;
    for (auto& task : tasks) outcomes.push_back(awaitTask(std::move(task)));

    QCOMPARE(log_->refreshCalls.load(), 1);
    QCOMPARE(log_->refreshBodies.first(), QByteArray(R"({"refreshToken":"refresh-0"})"));
    // Each request is sent once with "stale-access" and once more after the renewal: with three
    // requests, six data calls.
    QCOMPARE(log_->dataCalls.load(), 2 * requests);
    for (int n = 1; n <= requests; ++n) {
        const Outcome& outcome = outcomes[n - 1];
        QVERIFY2(outcome.response, outcome.failure ? outcome.failure->what() : "no reply");
        QCOMPARE(outcome.response->statusCode, 200);
        QCOMPARE(QJsonDocument::fromJson(outcome.response->body).object().value(u"n").toInt(), n);
    }
    QCOMPARE(awaitTask(store_->read(u"access_token"_s)), std::optional(u"fresh-access"_s));
    // "refresh-1" because the single renewal was call number one.
    QCOMPARE(awaitTask(store_->read(u"refresh_token"_s)), std::optional(u"refresh-1"_s));
    QVERIFY(!ApiClient::shared().isRefreshing);
    QVERIFY(ApiClient::shared()._retryQueue.isEmpty());
}

// A renewal that returns no refresh token is expected to fail all three callers, empty the store,
// and repeat nothing, so there are only the three first attempts.
void ApiClientTest::renewalWithoutRefreshTokenFailsEveryWaitingCaller() {
    startServer();
    log_->renewal = ServerLog::Renewal::withoutRefreshToken;
    awaitTask(store_->write(u"access_token"_s, u"stale-access"_s));
    awaitTask(store_->write(u"refresh_token"_s, u"refresh-0"_s));

    const std::vector<Outcome> outcomes = runAll({"/api/data/1", "/api/data/2", "/api/data/3"});

    for (const Outcome& outcome : outcomes) QVERIFY(outcome.failure);
    QVERIFY(store_->entries().isEmpty());
    QCOMPARE(log_->dataCalls.load(), 3);
    QVERIFY(!ApiClient::shared().isRefreshing);
}

// The renewal itself answers 401. Both callers must fail with that status, and the stored tokens
// must be gone.
void ApiClientTest::renewalRefusedFailsEveryWaitingCaller() {
    startServer();
    log_->renewal = ServerLog::Renewal::refuse;
    awaitTask(store_->write(u"access_token"_s, u"stale-access"_s));
    awaitTask(store_->write(u"refresh_token"_s, u"refresh-0"_s));

    const std::vector<Outcome> outcomes = runAll({"/api/data/1", "/api/data/2"});

    for (const Outcome& outcome : outcomes) {
        QVERIFY(outcome.failure);
        QCOMPARE(outcome.failure->statusCode(), 401);
    }
    QVERIFY(store_->entries().isEmpty());
    // Later requests go out without a token and reach the caller as failures.
    const Outcome later = runAll({"/api/data/3"}).front();
    QVERIFY(later.failure);
    // With the store emptied, the next request carries no Authorization header at all.
    QCOMPARE(log_->authorizations.last(), std::nullopt);
}

// "/api/always401" refuses every token. Each repeat follows its own renewal, so refresh tokens go
// "refresh-0" to "refresh-1" to "refresh-2" before the client gives up.
void ApiClientTest::requestIsRepeatedAtMostTwice() {
    startServer();
    awaitTask(store_->write(u"access_token"_s, u"stale-access"_s));
    awaitTask(store_->write(u"refresh_token"_s, u"refresh-0"_s));

    const Outcome outcome = runAll({"/api/always401"}).front();

    QVERIFY(outcome.failure);
    QCOMPARE(outcome.failure->statusCode(), 401);
    QCOMPARE(log_->dataCalls.load(), 3);     // the first attempt and two repeats
    QCOMPARE(log_->refreshCalls.load(), 2);  // one renewal before each repeat
    QCOMPARE(awaitTask(store_->read(u"refresh_token"_s)), std::optional(u"refresh-2"_s));
}

// "/api/missing" has no route, so the server's own 404 answers it.
void ApiClientTest::otherFailuresNeverRenew_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::newRow("403") << "/api/forbidden" << 403;
    QTest::newRow("500") << "/api/broken" << 500;
    QTest::newRow("404") << "/api/missing" << 404;
}

// Only 401 leads to renewal. For any other failure both seeded tokens stay in the store, hence two
// entries.
void ApiClientTest::otherFailuresNeverRenew() {
    QFETCH(QString, path);
    QFETCH(int, status);
    startServer();
    awaitTask(store_->write(u"access_token"_s, u"stale-access"_s));
    awaitTask(store_->write(u"refresh_token"_s, u"refresh-0"_s));

    const Outcome outcome = runAll({path}).front();

    QVERIFY(outcome.failure);
    QCOMPARE(outcome.failure->statusCode(), status);
    QCOMPARE(log_->refreshCalls.load(), 0);
    QCOMPARE(store_->entries().size(), 2);
}

// No refresh token is stored, so a 401 ends without a renewal. Only the access token is removed;
// unrelated entries such as "secured_password" survive.
void ApiClientTest::unauthorizedWithoutRefreshTokenDeletesTokens() {
    startServer();
    awaitTask(store_->write(u"access_token"_s, u"stale-access"_s));
    awaitTask(store_->write(u"secured_password"_s, u"kept"_s));

    const Outcome outcome = runAll({"/api/data/1"}).front();

    QVERIFY(outcome.failure);
    QCOMPARE(outcome.failure->statusCode(), 401);
    QCOMPARE(log_->refreshCalls.load(), 0);
    QVERIFY(!store_->entries().contains(u"access_token"_s));
    QCOMPARE(store_->entries().value(u"secured_password"_s), u"kept"_s);
}

// With no stored token the header is left out rather than sent empty. The token written afterwards
// is used on the very next request without re-initialising the client.
void ApiClientTest::noStoredTokenSendsNoAuthorization() {
    startServer();
    runAll({"/api/data/1"});
    QCOMPARE(log_->authorizations.size(), 1);
    QCOMPARE(log_->authorizations.first(), std::nullopt);

    awaitTask(store_->write(u"access_token"_s, u"fresh-access"_s));
    const Outcome outcome = runAll({"/api/data/2"}).front();
    QVERIFY(outcome.response);
    QCOMPARE(log_->authorizations.last(), std::optional<std::string>("Bearer fresh-access"));
}

// The route sends no body, so the status number has to come from the client's own text.
void ApiClientTest::failureTextNamesTheStatus() {
    startServer();
    const Outcome outcome = runAll({"/api/broken"}).front();
    QVERIFY(outcome.failure);
    QVERIFY2(QString::fromStdString(outcome.failure->what()).contains(u"500"), outcome.failure->what());
}

// A non-blank text "message" in the JSON body leads the failure text. A blank message, a non-JSON
// body, or a non-text message falls back to the fixed text the test checks with startsWith.
void ApiClientTest::refusalTellsTheServersMessage_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("startsWith");  // empty: the status description alone
    QTest::newRow("envelope") << 403 << uR"({"succeded":false,"message":"دسترسی ندارید","obj":null})"_s
                              << u"دسترسی ندارید"_s;
    QTest::newRow("auth envelope") << 400 << uR"({"success":false,"message":"رمز خالی است"})"_s
                                   << u"رمز خالی است"_s;
    QTest::newRow("blank message") << 409 << uR"({"message":"  "})"_s << QString();
    QTest::newRow("no envelope") << 502 << u"<html>bad gateway</html>"_s << QString();
    QTest::newRow("message not a text") << 500 << uR"({"message":5})"_s << QString();
}

// The JSON body travels as a query value inside a QUrlQuery, so it is percent-encoded on the way
// out and decoded by the server before being sent back.
void ApiClientTest::refusalTellsTheServersMessage() {
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(QString, startsWith);
    startServer();
    QUrlQuery query;
    query.addQueryItem(u"status"_s, QString::number(status));
    query.addQueryItem(u"body"_s, body);
    Outcome outcome;
    try {
        outcome.response = awaitTask(ApiClient::client().get(u"/api/refused"_s, query));
    } catch (const ApiFailure& failure) {
        outcome.failure = failure;
    }
    QVERIFY(outcome.failure);
    const QString text = QString::fromStdString(outcome.failure->what());
    // The status follows on its own line in every case.
    QVERIFY2(text.contains(QString::number(status)), qPrintable(text));
    if (startsWith.isEmpty())
        QVERIFY2(text.startsWith(u"پاسخ نامعتبر از سرور"_s), qPrintable(text));
    else
        QVERIFY2(text.startsWith(startsWith + u"\n"_s), qPrintable(text));
}

// Expects the slow request's 401 to be repeated with the stored "fresh-access" without another
// renewal, leaving "refresh-1" in the store.
void ApiClientTest::unauthorizedForAnOldTokenIsRepeatedWithTheNewOne() {
    startServer();
    awaitTask(store_->write(u"access_token"_s, u"stale-access"_s));
    awaitTask(store_->write(u"refresh_token"_s, u"refresh-0"_s));

    // The slow request leaves with the old token and is answered 401 only
    // after another request's renewal has finished.
    auto slow = attempt(u"/api/slow"_s);
    // Spins the event loop until the slow handler is blocked. This guarantees that request left
    // with "stale-access" before the fast request's renewal ran.
    QTRY_VERIFY(log_->slowArrived.load());
    // The fast request gets 401, triggers renewal number one, and succeeds on its repeat.
    const Outcome fast = runAll({"/api/data/1"}).front();
    QVERIFY2(fast.response, fast.failure ? fast.failure->what() : "");
    QCOMPARE(log_->refreshCalls.load(), 1);
    log_->releaseSlow();
    const Outcome late = awaitTask(std::move(slow));

    QVERIFY2(late.response, late.failure ? late.failure->what() : "");
    QCOMPARE(late.response->statusCode, 200);
    // No second renewal: it would revoke the tokens the first one handed out.
    QCOMPARE(log_->refreshCalls.load(), 1);
    QCOMPARE(awaitTask(store_->read(u"refresh_token"_s)), std::optional(u"refresh-1"_s));
}

// No tokens are seeded. This test checks only that a query embedded in the path and one passed as
// QUrlQuery produce the same path and parameter on the server.
void ApiClientTest::queryTravelsApartFromThePath() {
    startServer();
    awaitTask(ApiClient::client().post(u"/api/accvoucher/insertline?detailPageSize=20"_s, "{}"));
    awaitTask(
        ApiClient::client().post(u"/api/accvoucher/insertline"_s, "{}", QUrlQuery(u"detailPageSize=20"_s)));
    QCOMPARE(log_->insertLines, (QStringList{u"/api/accvoucher/insertline detailPageSize=20"_s,
                                             u"/api/accvoucher/insertline detailPageSize=20"_s}));
}

// The tenant and fiscal-year headers are absent until setScope. Passing nullopt drops each header
// independently, as the third and fourth checks show.
void ApiClientTest::scopeHeadersGoWithEveryRequestOnceChosen() {
    startServer();
    const auto headers = [] {
        return QString::fromUtf8(awaitTask(ApiClient::client().get(u"/api/headers"_s)).body);
    };
    QCOMPARE(headers(), uR"({"tenant":"","year":""})"_s);
    ApiClient::shared().setScope(5, 9);
    QCOMPARE(headers(), uR"({"tenant":"5","year":"9"})"_s);
    ApiClient::shared().setScope(5, std::nullopt);
    QCOMPARE(headers(), uR"({"tenant":"5","year":""})"_s);
    ApiClient::shared().setScope(std::nullopt, std::nullopt);
    QCOMPARE(headers(), uR"({"tenant":"","year":""})"_s);
}

// A bare QTcpServer speaking plain HTTP, whose status line "HTTP/1.1 200 " carries no reason
// phrase. The client must still accept the reply as success.
void ApiClientTest::passwordChangeNeedsNoReasonPhrase() {
    // HTTP/2 carries no reason phrase: a plain server answering "200" alone.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QByteArray received;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        QTcpSocket* socket = server.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, &received] {
            received += socket->readAll();
            // The request may arrive over several reads. The reply is written only once the body
            // naming "newPassword" has been received.
            if (!received.contains("\"newPassword\"")) return;
            socket->write(
                "HTTP/1.1 200 \r\nContent-Type: application/json\r\nContent-Length: 30\r\n"
                "Connection: close\r\n\r\n{\"success\":true,\"message\":\"\"}");
            socket->disconnectFromHost();
        });
    });
    // An http base URL, so no TLS and no CA setting is involved. reset and init make the client
    // pick up the new address.
    QSettings().setValue(client_settings::baseUrlKey, u"http://127.0.0.1:%1"_s.arg(server.serverPort()));
    ApiClient::reset();
    ApiClient::init();
    // The repository is built on the shared client, so changePassword goes to the QTcpServer
    // above. The received prefix confirms the method and path.
    AuthRepository repository(ApiClient::sharedPointer(), std::make_unique<LoginStorageService>(store_),
                              std::make_unique<UserProfileStorageService>());
    const AuthReply reply = awaitTask(repository.changePassword(
        ChangePasswordRequest{.userName = u"ali"_s, .password = u"old"_s, .newPassword = u"new"_s}));
    QVERIFY(reply.success);
    QVERIFY(received.startsWith("POST /api/auth/changepass "));
}

// The server is started only to obtain a port it then frees. The request meets a closed port, and
// the failure carries no HTTP response but a non-empty message.
void ApiClientTest::connectionFailureReachesTheCaller() {
    startServer();
    const int port = server_->port();
    server_.reset();  // nothing listens on the port any more
    QSettings().setValue(client_settings::baseUrlKey, QStringLiteral("https://127.0.0.1:%1").arg(port));
    ApiClient::reset();
    ApiClient::init();

    const Outcome outcome = runAll({"/api/data/1"}).front();

    QVERIFY(outcome.failure);
    QCOMPARE(outcome.failure->response(), std::nullopt);
    QVERIFY(!QString::fromStdString(outcome.failure->what()).isEmpty());
}

// With the CA removed from both settings and environment, the handshake is refused. The failure is
// of kind connection and no handler runs, so dataCalls stays 0.
void ApiClientTest::untrustedServerIsRefusedUnlessItsAuthorityIsConfigured() {
    startServer();
    awaitTask(store_->write(u"access_token"_s, u"fresh-access"_s));
    QSettings().remove(client_settings::caCertificatesKey);
    qunsetenv("KEZ_CA_CERTIFICATES");
    ApiClient::reset();
    ApiClient::init();

    const Outcome refused = runAll({"/api/data/1"}).front();
    QVERIFY(refused.failure);
    QCOMPARE(refused.failure->kind(), ApiFailure::Kind::connection);
    QCOMPARE(log_->dataCalls.load(), 0);

    // Named through the environment this time: the configuration file is empty.
    qputenv("KEZ_CA_CERTIFICATES", certificates_->caCertificate().toLocal8Bit());
    ApiClient::reset();
    ApiClient::init();
    const Outcome trusted = runAll({"/api/data/1"}).front();
    qunsetenv("KEZ_CA_CERTIFICATES");
    QVERIFY2(trusted.response, trusted.failure ? trusted.failure->what() : "");
    QCOMPARE(trusted.response->statusCode, 200);
}

// Runs the tests under a QCoreApplication with no GUI. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(ApiClientTest)
#include "api_client_test.moc"
