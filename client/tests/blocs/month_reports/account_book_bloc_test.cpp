// The books' holder against a scripted server: every page is read with the
// cursor the one before gave and handed to the sink in order, the sink is
// completed with the first page's totals; a page that fails, a sink that
// cannot write and a cancel each drop the partial file and leave the
// rest of the book unread. The ledger card, read whole while its list asks
// for pages too, holds each line once.
#include <httplib.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QtConcurrent/QtConcurrentRun>
#include <QtTest>
#include <mutex>

#include "blocs/month_reports/month_reports_bloc.h"
#include "repository/api_client.h"
#include "repository/client_settings.h"
#include "repository/month_report_repository.h"
#include "scripted_https_server.h"
#include "services/secure_store.h"
#include "test_certificates.h"
#include "test_environment.h"

using namespace Qt::StringLiterals;

namespace {

// Journal line `n` of voucher n: n rials on the debit.
QJsonObject journalLine(int n) {
    // Every numeric field derives from n or is fixed: voucher n, line id 100 + n, and a debit of
    // n. The debits received therefore show which lines arrived and in what order.
    return QJsonObject{{u"voucherID"_s, n},
                       {u"voucherNumber"_s, n},
                       {u"voucherType"_s, 3},
                       {u"fiscalYearID"_s, 4},
                       {u"voucherDateTime"_s, u"2024-05-10T09:00:00"_s},
                       {u"voucherDescription"_s, u"سند"_s},
                       {u"voucherLineID"_s, 100 + n},
                       {u"lineNumber"_s, 1},
                       {u"lineDescription"_s, QString()},
                       {u"accountID"_s, 5},
                       {u"accountCode"_s, u"01"_s},
                       {u"accountName"_s, u"صندوق"_s},
                       {u"accountFullCode"_s, u"1/01"_s},
                       {u"accountFullName"_s, u"نقد - صندوق"_s},
                       {u"debit"_s, n},
                       {u"credit"_s, 0}};
}

// Three pages of the journal: lines 1-2 ("" cursor), 3-4 ("p2"), 5 ("p3").
QByteArray journalPage(const QString& cursor) {
    // Maps the cursor to the first line of its page: "" gives 1, "p2" gives 3, and any other value
    // gives 5. The last line is first + 1, except on the final page, so the pages are 1-2, 3-4 and
    // 5.
    const int first = cursor.isEmpty() ? 1 : cursor == u"p2"_s ? 3 : 5;
    const int last = first == 5 ? 5 : first + 1;
    QJsonArray lines;
    for (int n = first; n <= last; ++n) lines.append(journalLine(n));
    // The next cursor is null on the last page, which tells the reader there are no more pages.
    QJsonObject obj{{u"lines"_s, lines},
                    {u"nextCursor"_s, first == 1   ? QJsonValue(u"p2"_s)
                                      : first == 3 ? QJsonValue(u"p3"_s)
                                                   : QJsonValue()}};
    // Only the first page carries totals (debit 15 = 1+2+3+4+5) and a voucher count of 5. The test
    // expects the sink to be finished with these totals.
    if (first == 1) {
        obj[u"totals"_s] = QJsonObject{{u"debit"_s, 15}, {u"credit"_s, 0}};
        obj[u"voucherCount"_s] = 5;
    }
    // Compact JSON in the usual envelope, with an empty message.
    return QJsonDocument(QJsonObject{{u"succeded"_s, true}, {u"message"_s, QString()}, {u"obj"_s, obj}})
        .toJson(QJsonDocument::Compact);
}

// Keeps what it is handed; fails its `failAt`-th page when set.
class RecordingSink final : public AccountBookSink {
public:
    // Debits are appended in the order the pages are handed over, so order is checked as well as
    // content.
    QList<qint64> debits;
    int pages = 0;
    int failAt = 0;
    std::optional<ReportSums> finishedWith;
    bool finished = false;
    bool abandoned = false;

    // Pages are counted from 1, so the default failAt of 0 never fails. The returned future
    // resolves on the thread pool to an empty string, or to "disk full" on the failAt-th page, the
    // text a failure is later expected to contain.
    QFuture<QString> addJournalLines(QList<std::shared_ptr<LedgerLine>> lines) override {
        ++pages;
        for (const auto& line : lines) debits.append(line->debit);
        const QString result = pages == failAt ? u"disk full"_s : QString();
        return QtConcurrent::run([result] { return result; });
    }
    // Always resolves to an error text, so any journal rows sent to the ledger path would end the
    // write in failure.
    QFuture<QString> addLedgerRows(QList<std::shared_ptr<GeneralLedgerRow>>) override {
        return QtConcurrent::run([] { return u"not a ledger"_s; });
    }
    // Records the totals it was finished with. It resolves to the path the first test expects as
    // writtenPath.
    QFuture<Finished> finish(std::optional<ReportSums> totals) override {
        finished = true;
        finishedWith = totals;
        return QtConcurrent::run([] { return Finished{u"/reports/journal.pdf"_s, {}}; });
    }
    // Only sets a flag. The failure and cancel tests expect it set, with finished left false.
    void abandon() override { abandoned = true; }
};

struct Fixture {
    TestEnvironment environment;
    TestCertificates certificates;
    std::unique_ptr<ScriptedHttpsServer> server;
    std::shared_ptr<AccountBookBloc> bloc;
    std::mutex mutex;
    QList<QJsonObject> bodies;
    // The 1-based number of the journal request to answer with 500. 0 means none.
    int failingPage = 0;  // answered with 500
    // Read by the handler on every request, so setting it after start() still takes effect.
    int delayMs = 0;

    // Returns false when the certificates are invalid or the server fails to start, so each test
    // can QVERIFY the result. The settings are written before ApiClient is initialised, and the
    // holder is built from that client.
    bool start() {
        SecureStore::setShared(std::make_shared<InMemorySecureStore>());
        if (!certificates.isValid()) return false;
        server =
            std::make_unique<ScriptedHttpsServer>(certificates.serverCertificate(), certificates.serverKey());
        server->routes().Post(
            "/api/accreport/journal", [this](const httplib::Request& request, httplib::Response& response) {
                const QJsonObject body =
                    QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
                // The page number is the count of requests so far, taken under the same lock as
                // the append, so concurrent requests get distinct numbers.
                int page = 0;
                {
                    const std::lock_guard lock(mutex);
                    bodies.append(body);
                    page = int(bodies.size());
                }
                // The delay runs outside the lock, so sent() stays readable while a request is
                // held back.
                if (delayMs) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
                if (page == failingPage) {
                    response.status = 500;
                    return;
                }
                // The page served depends only on the cursor in the body, so a wrong cursor would
                // show up as a wrong debit sequence.
                response.set_content(journalPage(body.value(u"cursor"_s).toString()).toStdString(),
                                     "application/json");
            });
        // The ledger card pages the same three pages.
        server->routes().Post("/api/accreport/ledgercard", [this](const httplib::Request& request,
                                                                  httplib::Response& response) {
            // Ledger card requests are recorded in the same list but never fail.
            const QJsonObject body =
                QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
            {
                const std::lock_guard lock(mutex);
                bodies.append(body);
            }
            if (delayMs) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            response.set_content(journalPage(body.value(u"cursor"_s).toString()).toStdString(),
                                 "application/json");
        });
        if (!server->start()) return false;
        QSettings().setValue(client_settings::baseUrlKey, server->baseUrl());
        QSettings().setValue(client_settings::caCertificatesKey, certificates.caCertificate());
        ApiClient::reset();
        ApiClient::init();
        bloc = std::make_shared<AccountBookBloc>(
            std::make_shared<MonthReportRepository>(ApiClient::sharedPointer()));
        return true;
    }
    QList<QJsonObject> sent() {
        const std::lock_guard lock(mutex);
        return bodies;
    }
    // Starts a journal write for tenant 1 with a fixed set of voucher types, sending its pages to
    // the given sink.
    void write(const std::shared_ptr<RecordingSink>& sink) {
        MonthReportParams params;
        params.tenantID = 1;
        params.voucherType = {2, 3, 5, 7};
        bloc->add(WriteAccountBook{AccountBook::journal, params, sink});
    }
    // The holder is released before the client it was built on is reset.
    ~Fixture() {
        bloc.reset();
        ApiClient::reset();
    }
};

}  // namespace

class AccountBookBlocTest : public QObject {
    Q_OBJECT

private slots:
    void everyPageGoesToTheSinkInOrderThenTheFileIsCompleted();
    void aFailedPageOrWriteDropsThePartialFile_data();
    void aFailedPageOrWriteDropsThePartialFile();
    void aCancelStopsReadingAndDropsThePartialFile();
    void aScrollDuringAWholeCardLoadAddsNoLineTwice();
};

// Checks that the three pages arrive in order with chained cursors, that the sink gets all five
// lines, and that the write finishes with the first page's totals.
void AccountBookBlocTest::everyPageGoesToTheSinkInOrderThenTheFileIsCompleted() {
    Fixture f;
    QVERIFY(f.start());
    auto sink = std::make_shared<RecordingSink>();
    QList<qint64> progress;
    // Records the rows written in each state while the write runs. With pages of 2, 2 and 1 lines,
    // the values 2 and 4 should appear.
    f.bloc->subscribe(nullptr, [&progress](const AccountBookState&, const AccountBookState& next) {
        if (next.isWriting) progress.append(next.rowsWritten);
    });
    f.write(sink);
    // The wait is long because each page is a real HTTPS round trip plus a sink future.
    QTRY_VERIFY_WITH_TIMEOUT(!f.bloc->state().isWriting, 15000);
    QCOMPARE(f.bloc->state().failure, QString());
    QCOMPARE(f.bloc->state().writtenPath, u"/reports/journal.pdf"_s);
    QCOMPARE(sink->debits, (QList<qint64>{1, 2, 3, 4, 5}));
    QVERIFY(sink->finished);
    QVERIFY(!sink->abandoned);
    // Totals of 15 debit and 0 credit, taken from the first page.
    QCOMPARE(sink->finishedWith, std::optional<ReportSums>(ReportSums{15, 0}));
    QCOMPARE(f.bloc->state().rowsWritten, 5);
    // The rows written grow page by page.
    QVERIFY(progress.contains(2));
    QVERIFY(progress.contains(4));
    // Each page asks from where the one before ended, in the largest pages.
    const auto bodies = f.sent();
    QCOMPARE(bodies.size(), 3);
    // The first request has no cursor. Each later one carries the cursor the page before returned.
    QVERIFY(bodies[0].value(u"cursor"_s).isNull());
    QCOMPARE(bodies[1].value(u"cursor"_s).toString(), u"p2"_s);
    QCOMPARE(bodies[2].value(u"cursor"_s).toString(), u"p3"_s);
    for (const auto& body : bodies) {
        // Every request asks for the holder's own page size and the tenant given to write().
        QCOMPARE(body.value(u"pageSize"_s).toInt(), AccountBookBloc::pageSize);
        QCOMPARE(body.value(u"tenantID"_s).toInt(), 1);
    }
}

// failingPage is the request answered with 500. failingWrite is the sink page that fails.
// pagesAsked is how many requests the server should see, since reading stops at the first failure.
// If page 2 cannot be written, page 3 is never asked for.
void AccountBookBlocTest::aFailedPageOrWriteDropsThePartialFile_data() {
    QTest::addColumn<int>("failingPage");
    QTest::addColumn<int>("failingWrite");
    QTest::addColumn<int>("pagesAsked");
    QTest::newRow("the second page fails") << 2 << 0 << 2;
    QTest::newRow("the first page fails") << 1 << 0 << 1;
    QTest::newRow("the second page cannot be written") << 0 << 2 << 2;
}

void AccountBookBlocTest::aFailedPageOrWriteDropsThePartialFile() {
    QFETCH(int, failingPage);
    QFETCH(int, failingWrite);
    QFETCH(int, pagesAsked);
    Fixture f;
    f.failingPage = failingPage;
    QVERIFY(f.start());
    auto sink = std::make_shared<RecordingSink>();
    sink->failAt = failingWrite;
    f.write(sink);
    // After any failure the state carries a failure text and no written path, and the sink is
    // abandoned, never finished.
    QTRY_VERIFY_WITH_TIMEOUT(!f.bloc->state().isWriting, 15000);
    QVERIFY(!f.bloc->state().failure.isEmpty());
    if (failingWrite) QVERIFY(f.bloc->state().failure.contains(u"disk full"_s));
    QVERIFY(f.bloc->state().writtenPath.isEmpty());
    QVERIFY(sink->abandoned);
    QVERIFY(!sink->finished);
    QCOMPARE(f.sent().size(), pagesAsked);
}

// A 300 ms delay holds the first page on the server, so the cancel comes while it is still in
// flight.
void AccountBookBlocTest::aCancelStopsReadingAndDropsThePartialFile() {
    Fixture f;
    f.delayMs = 300;
    QVERIFY(f.start());
    auto sink = std::make_shared<RecordingSink>();
    f.write(sink);
    QTRY_VERIFY_WITH_TIMEOUT(f.sent().size() == 1, 5000);
    f.bloc->add(CancelAccountBook{});
    // Checked at once, without waiting: the cancel event itself marks the state as cancelled and
    // no longer writing.
    QVERIFY(f.bloc->state().cancelled);
    QVERIFY(!f.bloc->state().isWriting);
    QTRY_VERIFY_WITH_TIMEOUT(sink->abandoned, 5000);
    // 700 ms is more than two delays, so a late first page or a second request would have arrived
    // by now. Neither may reach the sink or the server.
    QTest::qWait(700);
    QVERIFY(!sink->finished);
    QCOMPARE(f.sent().size(), 1);
    QVERIFY(sink->debits.isEmpty());
}

QTEST_GUILESS_MAIN(AccountBookBlocTest)
#include "account_book_bloc_test.moc"

// Export asks for the whole card while the list, scrolled to its end, asks for
// the next page too: both ask from the same place, and the card must still
// hold each line once and in order.
void AccountBookBlocTest::aScrollDuringAWholeCardLoadAddsNoLineTwice() {
    // Checks that a whole-card load racing the list's own load-more requests keeps each line once.
    Fixture f;
    QVERIFY(f.start());
    // Set after start(). The handler reads it on each request, so every page is delayed 50 ms and
    // the two loads overlap.
    f.delayMs = 50;
    LedgerCardBloc card(std::make_shared<MonthReportRepository>(ApiClient::sharedPointer()));
    // Each time a page is in, the list asks for the next one, as a list kept at its end does.
    card.subscribe(nullptr, [&card](const LedgerCardState& before, const LedgerCardState& next) {
        if (before.isLoadingMore && !next.isLoadingMore && next.hasMore()) card.add(LoadMoreLedgerLines{});
    });
    MonthReportParams params;
    params.tenantID = 1;
    params.accountID = 5;
    card.add(OpenLedgerCard{params, u"صندوق"_s});
    // Waits until the first page is in and more pages remain.
    QTRY_VERIFY_WITH_TIMEOUT(!card.state().isLoading && card.state().hasMore(), 15000);
    // This load runs while the subscriber keeps asking for the same next pages.
    card.add(LoadWholeLedgerCard{});
    QTRY_VERIFY_WITH_TIMEOUT(!card.state().hasMore() && !card.state().isLoadingMore, 15000);
    // Let any page still on its way arrive.
    QTest::qWait(300);
    QList<qint64> debits;
    for (const auto& line : card.state().lines) debits.append(line->debit);
    // Debits 1 to 5 once each and in order show that no page was added twice.
    QCOMPARE(debits, (QList<qint64>{1, 2, 3, 4, 5}));
    QCOMPARE(card.state().failure, QString());
}
