// The year-end holder against a scripted server: one closing at a time, a
// refusal shown in the server's words with the preview kept, and the lock's
// day as the server reads it.
#include "blocs/book_closing/book_closing_bloc.h"

#include <httplib.h>

#include <QSettings>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "blocs/book_closing/book_closing_texts.h"
#include "repository/api_client.h"
#include "repository/book_closing_repository.h"
#include "repository/client_settings.h"
#include "scripted_https_server.h"
#include "services/secure_store.h"
#include "test_certificates.h"
#include "test_environment.h"

using namespace Qt::StringLiterals;

namespace {

// Open year 4, running from 2024-03-20 to the last second of 2025-03-20, with no lock date. The
// preview carries it as the year being closed.
const std::string kBook =
    R"({"fiscalYearID":4,"tenantID":1,"name":"b","description":"","startDate":"2024-03-20T00:00:00.000",)"
    R"("endDate":"2025-03-20T23:59:59.000","lockDate":null,"closed":false})";
// Year 4 again, now closed, with its lock on the end day. Of the scripted replies, only the close
// reply carries it. So the check that the year is closed after closing shows the holder took its
// year from that reply.
const std::string kClosedBook =
    R"({"fiscalYearID":4,"tenantID":1,"name":"b","description":"","startDate":"2024-03-20T00:00:00.000",)"
    R"("endDate":"2025-03-20T23:59:59.000","lockDate":"2025-03-20","closed":true})";
// Year 5 begins the day after year 4 ends. The first test expects the finished close to name it as
// the next year.
const std::string kNextBook =
    R"({"fiscalYearID":5,"tenantID":1,"name":"n","description":"","startDate":"2025-03-21T00:00:00.000",)"
    R"("endDate":"2026-03-20T23:59:59.000","lockDate":null,"closed":false})";

// Wraps an object in the server's success envelope. The object is pasted in unquoted, so obj must
// already be valid JSON.
std::string ok(const std::string& obj) {
    return R"({"succeded":true,"message":"","obj":)" + obj + "}";
}

// The preview has no uncertified vouchers and a count of 0, three balance rows and three vouchers.
// The first test relies on exactly this to get canClose() true and balances.size() of 3.
const std::string kPreview = ok(
    R"({"fiscalYear":)" + kBook + R"(,"nextFiscalYear":)" + kNextBook +
    R"(,"uncertifiedVouchers":[],"uncertifiedCount":0,)"
    R"("resultAccounts":[{"accountID":9,"fullCode":"3/01","fullName":"سود انباشته"}],"resultAccountID":9,)"
    R"("balances":[{"accountID":2,"fullCode":"1","fullName":"صندوق","temporary":false,"before":700,"after":700},)"
    R"({"accountID":9,"fullCode":"3/01","fullName":"سود انباشته","temporary":false,"before":-400,"after":-700},)"
    R"({"accountID":7,"fullCode":"4","fullName":"فروش","temporary":true,"before":-300,"after":0}],)"
    R"("vouchers":[{"voucherType":5,"voucherDateTime":"2025-03-20T23:59:59.000","description":"","lineCount":2,)"
    R"("debit":300,"credit":300},{"voucherType":7,"voucherDateTime":"2025-03-20T23:59:59.000","description":"",)"
    R"("lineCount":2,"debit":700,"credit":700},{"voucherType":2,"voucherDateTime":"2025-03-21T00:00:00.000",)"
    R"("description":"","lineCount":2,"debit":700,"credit":700}]})");
// The close reply: the closed year 4, the next year 5, and voucher ids 11, 12 and 13. The first
// test checks the opening id, 13.
const std::string kDone = ok(R"({"fiscalYear":)" + kClosedBook + R"(,"nextFiscalYear":)" + kNextBook +
                             R"(,"closingVoucherID":11,"finalVoucherID":12,"openingVoucherID":13})");

// Owns one scripted server and one holder for a single test. The route handlers run on server
// threads while the test reads the results, so the counter is atomic and the strings sit behind
// the mutex.
struct Fixture {
    TestEnvironment environment;
    TestCertificates certificates;
    std::unique_ptr<ScriptedHttpsServer> server;
    std::shared_ptr<BookClosingBloc> bloc;
    // Counts the close requests the server received, whatever their body.
    std::atomic<int> closings{0};
    // Guards closeReply and lockBodies between the server threads and the test.
    std::mutex mutex;
    // A test may overwrite this before start() to script a refusal. It is read under the lock on
    // each close request.
    std::string closeReply = kDone;
    // The raw body of each lock request, in the order they arrived.
    std::vector<std::string> lockBodies;

    // Returns false when the certificates are invalid or the server fails to start. The base URL
    // and CA go into QSettings before ApiClient is reset and initialised, and the holder is built
    // only afterwards, on the shared client.
    bool start() {
        SecureStore::setShared(std::make_shared<InMemorySecureStore>());
        if (!certificates.isValid()) return false;
        server =
            std::make_unique<ScriptedHttpsServer>(certificates.serverCertificate(), certificates.serverKey());
        // Ignores the request body and always answers with the same preview.
        server->routes().Post("/api/fiscalyear/closingpreview",
                              [](const httplib::Request&, httplib::Response& r) {
                                  r.set_content(kPreview, "application/json");
                              });
        server->routes().Post("/api/fiscalyear/close", [this](const httplib::Request&, httplib::Response& r) {
            // Counted before the sleep, so a second request would show up in the count while the
            // first is still held.
            ++closings;
            // Long enough for a second click to come while this one runs.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            std::lock_guard lock(mutex);
            r.set_content(closeReply, "application/json");
        });
        // Stores every body and answers with the open year whatever day was sent, so the test
        // judges only what the client sent.
        server->routes().Post("/api/fiscalyear/lock",
                              [this](const httplib::Request& q, httplib::Response& r) {
                                  std::lock_guard lock(mutex);
                                  lockBodies.push_back(q.body);
                                  r.set_content(ok(kBook), "application/json");
                              });
        if (!server->start()) return false;
        QSettings().setValue(client_settings::baseUrlKey, server->baseUrl());
        QSettings().setValue(client_settings::caCertificatesKey, certificates.caCertificate());
        ApiClient::reset();
        ApiClient::init();
        bloc = std::make_shared<BookClosingBloc>(
            std::make_shared<BookClosingRepository>(ApiClient::sharedPointer()));
        return true;
    }
    // Resets the shared client so the next test's fixture starts from a fresh one.
    ~Fixture() { ApiClient::reset(); }
};

}  // namespace

class BookClosingBlocTest : public QObject {
    Q_OBJECT

private slots:
    void aSecondCloseWhileOneRunsIsNotSent();
    void aRefusedCloseShowsTheServersWordAndKeepsThePreview();
    void theLockSendsItsDayAndTheUnlockNone();
};

// Loads the preview, then sends a close, and sends a second close once isClosing is set, inside
// the server's 300 ms delay.
void BookClosingBlocTest::aSecondCloseWhileOneRunsIsNotSent() {
    Fixture f;
    QVERIFY(f.start());
    f.bloc->add(LoadClosingPreview{1, 4, std::nullopt});
    QTRY_VERIFY(f.bloc->state().preview && !f.bloc->state().busy());
    QVERIFY(f.bloc->state().preview->canClose());
    QCOMPARE(f.bloc->state().preview->balances.size(), 3);
    f.bloc->add(CloseBook{1, 4, 9});
    // Waiting for isClosing makes sure the second close arrives while the first is still running,
    // not before it starts.
    QTRY_VERIFY(f.bloc->state().isClosing);
    f.bloc->add(CloseBook{1, 4, 9});
    QTRY_VERIFY_WITH_TIMEOUT(f.bloc->state().done, 5000);
    // 400 ms is longer than the server's 300 ms delay, so a second request, had it been sent,
    // would already be counted.
    QTest::qWait(400);
    QCOMPARE(f.closings.load(), 1);
    QCOMPARE(f.bloc->state().done->openingVoucherID, std::optional<int>(13));
    QCOMPARE(f.bloc->state().done->nextFiscalYear->fiscalYearID, 5);
    QVERIFY(f.bloc->state().year->closed);
    QCOMPARE(f.bloc->state().message, QString::fromUtf16(BookClosingTexts::closed));
}

void BookClosingBlocTest::aRefusedCloseShowsTheServersWordAndKeepsThePreview() {
    Fixture f;
    // Set before start(), so the close handler sends a failure envelope carrying this message.
    f.closeReply = R"({"succeded":false,"message":"اسناد غیر قطعی: 3","obj":null})";
    QVERIFY(f.start());
    f.bloc->add(LoadClosingPreview{1, 4, std::nullopt});
    QTRY_VERIFY(f.bloc->state().preview && !f.bloc->state().busy());
    // Keeps the preview from before the refusal, to compare with the one held afterwards.
    const auto preview = f.bloc->state().preview;
    f.bloc->add(CloseBook{1, 4, 9});
    // Waits until the refusal has ended the busy state and produced a message, giving up after
    // 5000 ms.
    QTRY_VERIFY_WITH_TIMEOUT(!f.bloc->state().busy() && !f.bloc->state().message.isEmpty(), 5000);
    QCOMPARE(f.bloc->state().messageType, MessageType::error);
    QVERIFY(f.bloc->state().message.contains(u"اسناد غیر قطعی: 3"_s));
    QCOMPARE(f.bloc->state().preview, preview);
    // A refused close leaves no finished result behind.
    QVERIFY(!f.bloc->state().done);
}

void BookClosingBlocTest::theLockSendsItsDayAndTheUnlockNone() {
    Fixture f;
    QVERIFY(f.start());
    // A lock with a day, then an unlock with none. The first step waits for the reply's year to
    // arrive and the holder to go idle.
    f.bloc->add(LockBook{1, 4, QDate(2024, 6, 20)});
    QTRY_VERIFY(f.bloc->state().year && !f.bloc->state().busy());
    f.bloc->add(LockBook{1, 4, std::nullopt});
    // Copies the list under the lock, because server threads append to it.
    const auto bodies = [&] {
        std::lock_guard lock(f.mutex);
        return f.lockBodies;
    };
    // Waits for both bodies and for the holder to go idle.
    QTRY_VERIFY(bodies().size() == 2 && !f.bloc->state().busy());
    const auto sent = bodies();
    // The day goes as a plain yyyy-MM-dd string and the unlock as JSON null. QVERIFY2 prints the
    // body when the check fails.
    QVERIFY2(sent[0].find(R"("lockDate":"2024-06-20")") != std::string::npos, sent[0].c_str());
    QVERIFY2(sent[1].find(R"("lockDate":null)") != std::string::npos, sent[1].c_str());
    // The lock request names the year it applies to.
    QVERIFY(sent[0].find(R"("fiscalYearID":4)") != std::string::npos);
}

QTEST_GUILESS_MAIN(BookClosingBlocTest)
#include "book_closing_bloc_test.moc"
