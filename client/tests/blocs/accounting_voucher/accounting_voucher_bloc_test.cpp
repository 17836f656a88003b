// The voucher holder against a scripted server: what each reply of each
// event leaves on show, in which mode, with which notices, what went out,
// and the whole voucher fetched for print.
#include "blocs/accounting_voucher/accounting_voucher_bloc.h"

#include <httplib.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QtTest>
#include <mutex>

#include "await_task.h"
#include "blocs/accounting_voucher/accounting_voucher_texts.h"
#include "repository/api_client.h"
#include "repository/client_settings.h"
#include "scripted_https_server.h"
#include "services/secure_store.h"
#include "test_certificates.h"
#include "test_environment.h"

using namespace Qt::StringLiterals;

namespace {

// Every voucher built here has tenantID 1, fiscalYearID 4 and type 3, and claims two lines
// whatever the lines array holds; certified adds a certainedDateTime, and lines is spliced in as
// raw JSON.
QByteArray voucherJson(int id, int number, bool certified = false, const char* lines = "[]") {
    return QByteArray(R"({"voucherID":)") + QByteArray::number(id) + R"(,"voucherNumber":)" +
           QByteArray::number(number) +
           R"(,"tenantID":1,"fiscalYearID":4,"description":"d","voucherType":3,"voucherDateTime":"2024-03-20T00:00:00.000",)" +
           (certified ? R"("certainedDateTime":"2024-03-21T10:00:00.000",)" : "") +
           R"("accountingVoucherLines":)" + lines +
           R"(,"accountingVoucherLinesCount":2,"sumDebit":1000,"sumCredit":600})";
}

// message is spliced in without escaping, so it must not contain a quote or a backslash; obj is
// raw JSON, so "null" gives a null obj.
QByteArray envelope(bool succeded, const QByteArray& message, const QByteArray& obj) {
    return QByteArray(R"({"succeded":)") + (succeded ? "true" : "false") + R"(,"message":")" + message +
           R"(","obj":)" + obj + "}";
}

QString t(const char16_t* text) {
    return QString::fromUtf16(text);
}

// Voucher 7 is on show before the event under test; every other request is
// answered with the scripted status and body.
struct Fixture {
    TestEnvironment environment;
    TestCertificates certificates;
    std::unique_ptr<ScriptedHttpsServer> server;
    std::shared_ptr<AccountingVoucherBloc> bloc;
    std::mutex mutex;
    // Every request is recorded except the opening load path, which the handler answers before it
    // reaches the list.
    QStringList requests;  // "METHOD path?query" of each request but the first load
    // Holds only the latest request's body; each new request overwrites it.
    QByteArray lastBody;

    // Every request other than voucher 7's opening load gets status and body after delayMs; an
    // empty body sets no content at all.
    bool start(int status, QByteArray body, int delayMs = 0) {
        SecureStore::setShared(std::make_shared<InMemorySecureStore>());
        if (!certificates.isValid()) return false;
        server =
            std::make_unique<ScriptedHttpsServer>(certificates.serverCertificate(), certificates.serverKey());
        auto answer = [this, status, body, delayMs](const httplib::Request& request,
                                                    httplib::Response& response) {
            // The opening load from showVoucher7 always returns voucher 7, whatever the test
            // scripted, and returns before it is recorded, so sent() sees only the event under
            // test.
            if (request.path == "/api/accvoucher/refresh/7/4/20/1") {
                response.set_content(envelope(true, "", voucherJson(7, 3)).toStdString(), "application/json");
                return;
            }
            {
                const std::lock_guard lock(mutex);
                std::string query;
                // The query is rebuilt from the parsed parameters, so the text recorded may not
                // match the raw URL character for character.
                for (const auto& [key, value] : request.params)
                    query += (query.empty() ? "?" : "&") + key + "=" + value;
                requests.append(QString::fromStdString(request.method + " " + request.path + query));
                lastBody = QByteArray::fromStdString(request.body);
            }
            // Sleeps outside the lock, so recording requests is never held up by the delay.
            if (delayMs) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            response.status = status;
            if (!body.isEmpty()) response.set_content(body.toStdString(), "application/json");
        };
        // One handler serves GET and POST alike, so each event's method is checked through the
        // recorded text, not through routing.
        server->routes().Get(".*", answer);
        server->routes().Post(".*", answer);
        if (!server->start()) return false;
        QSettings().setValue(client_settings::baseUrlKey, server->baseUrl());
        QSettings().setValue(client_settings::caCertificatesKey, certificates.caCertificate());
        ApiClient::reset();
        ApiClient::init();
        // The bloc is built after ApiClient::init so its repository gets the client that points at
        // this server.
        bloc = std::make_shared<AccountingVoucherBloc>(
            std::make_shared<AccountingVoucherRepository>(ApiClient::sharedPointer()));
        return true;
    }
    // Puts voucher 7 on show, as the form's opening load does.
    bool showVoucher7() {
        // These four values go out as the path /7/4/20/1, the exact path the handler answers with
        // voucher 7.
        bloc->add(RefreshAccountingVoucher{7, 1, 20, 4});
        // qWaitFor gives false on timeout, which fails the caller's QVERIFY.
        return QTest::qWaitFor([this] {
            return !bloc->state().isLoading && bloc->state().data && bloc->state().data->voucherID == 7;
        });
    }
    QStringList sent() {
        const std::lock_guard lock(mutex);
        return requests;
    }
    QByteArray sentBody() {
        const std::lock_guard lock(mutex);
        return lastBody;
    }
    ~Fixture() {
        // The bloc is dropped before the shared client is reset.
        bloc.reset();
        ApiClient::reset();
    }
};

// Type 5 and a fixed date differ from what the scripted replies hold, so the insert row can tell
// the sent header came from this voucher.
std::shared_ptr<const AccountingVoucher> typedVoucher(int id) {
    auto voucher = std::make_shared<AccountingVoucher>();
    voucher->voucherID = id;
    voucher->voucherNumber = 3;
    voucher->tenantID = 1;
    voucher->fiscalYearID = 4;
    voucher->voucherType = 5;
    voucher->description = u"typed"_s;
    voucher->voucherDateTime = QDateTime(QDate(2024, 3, 20), QTime(0, 0));
    return voucher;
}

}  // namespace

class AccountingVoucherBlocTest : public QObject {
    Q_OBJECT

private slots:
    void initialStateAndEventSource();
    void eventsLeaveTheRightVoucherModeAndNotices_data();
    void eventsLeaveTheRightVoucherModeAndNotices();
    void aDoubleSaveSendsOneStore();
    void theWholeVoucherForPrintOrTheEmptyOne();
};

void AccountingVoucherBlocTest::initialStateAndEventSource() {
    // A null repository is enough here because no event is added; only the initial state and the
    // helpers are checked.
    AccountingVoucherBloc bloc(nullptr);
    const auto& s = bloc.state();
    QVERIFY(!s.isLoading && !s.mustSetData && !s.data && s.message.isEmpty());
    QCOMPARE(s.showState, FormShowState::update);
    QCOMPARE(s.messageType, MessageType::info);
    // copyWith must set eventType to the given value, even when that value is none.
    QVERIFY(s.copyWith({.eventType = AccountingVoucherEventSource::none}).eventType ==
            AccountingVoucherEventSource::none);
    QCOMPARE(toString(AccountingVoucherEventSource::none), u"AccountingVoucherEventSource.none"_s);
}

void AccountingVoucherBlocTest::eventsLeaveTheRightVoucherModeAndNotices_data() {
    QTest::addColumn<QString>("event");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("request");  // what went out
    QTest::addColumn<int>("shownID");      // the voucher on show afterwards (0: the empty voucher)
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("notices");  // "*": any text
    QTest::addColumn<bool>("copied");          // the form copies the state into its inputs
    const auto ok = [](const QByteArray& obj) { return envelope(true, "", obj); };
    const auto refused = [](const QByteArray& message) { return envelope(false, message, "null"); };
    const int insert = int(FormShowState::insert);
    const int update = int(FormShowState::update);
    const QString notFound = t(VoucherTexts::notFound);

    // RefreshAccountingVoucher{9, 2, 10, 4} goes out as GET .../9/4/10/2: the fourth field is the
    // second path part.
    QTest::newRow("refresh: the voucher of the reply")
        << u"refresh"_s << 200 << ok(voucherJson(9, 5)) << u"GET /api/accvoucher/refresh/9/4/10/2"_s << 9
        << update << QStringList{} << true;
    // A null obj is not a failure: insert mode with an empty voucher is shown and copied into the
    // form.
    QTest::newRow("refresh without a voucher: insert mode with the empty voucher")
        << u"refresh"_s << 200 << ok("null") << u"GET /api/accvoucher/refresh/9/4/10/2"_s << 0 << insert
        << QStringList{} << true;
    QTest::newRow("refresh refused: the server's word, voucher 7 stays")
        << u"refresh"_s << 404 << refused("سند پیدا نشد") << u"*"_s << 7 << update
        << QStringList{u"سند پیدا نشد"_s} << false;
    // No body at all, so there is no server message; the notFound text is shown instead and
    // voucher 7 stays.
    QTest::newRow("refresh failing without a word: the fallback")
        << u"refresh"_s << 500 << QByteArray() << u"*"_s << 7 << update << QStringList{notFound} << false;
    // A 2xx other than 200 with no body counts as a failure too, with the same fallback text.
    QTest::newRow("refresh with another 2xx status")
        << u"refresh"_s << 204 << QByteArray() << u"*"_s << 7 << update << QStringList{notFound} << false;
    // A voucher missing required fields gives one error notice of any text and leaves voucher 7 on
    // show.
    QTest::newRow("refresh with an unreadable voucher: its error")
        << u"refresh"_s << 200 << ok(R"({"voucherNumber":1})") << u"*"_s << 7 << update << QStringList{u"*"_s}
        << false;

    QTest::newRow("new: the prepared voucher to insert")
        << u"new"_s << 200 << ok(voucherJson(0, 12)) << u"GET /api/accvoucher/create/4"_s << 0 << insert
        << QStringList{} << true;
    QTest::newRow("new without a voucher: the empty one")
        << u"new"_s << 200 << ok("null") << u"*"_s << 0 << insert << QStringList{} << true;
    QTest::newRow("new refused") << u"new"_s << 403 << refused("دسترسی ندارید") << u"*"_s << 7 << update
                                 << QStringList{u"دسترسی ندارید"_s} << false;

    QTest::newRow("insert: the notice, then the stored voucher")
        << u"insert"_s << 200 << ok(voucherJson(9, 5)) << u"POST /api/accvoucher/insert"_s << 9 << update
        << QStringList{t(VoucherTexts::inserted)} << true;
    QTest::newRow("insert refused: the server's word, inputs kept")
        << u"insert"_s << 200 << refused("تاریخ خارج از سال مالی") << u"*"_s << 7 << update
        << QStringList{u"تاریخ خارج از سال مالی"_s} << false;
    // Success with a null obj gives exactly one notice, storedWithoutVoucher, and no inserted
    // notice before it.
    QTest::newRow("insert success without the voucher: one outcome, the error")
        << u"insert"_s << 200 << ok("null") << u"*"_s << 7 << update
        << QStringList{t(VoucherTexts::storedWithoutVoucher)} << false;
    QTest::newRow("insert success with an unreadable voucher: one outcome, the error")
        << u"insert"_s << 200 << ok(R"({"voucherID":3})") << u"*"_s << 7 << update << QStringList{u"*"_s}
        << false;
    QTest::newRow("update: the notice, then the stored voucher")
        << u"update"_s << 200 << ok(voucherJson(7, 3)) << u"POST /api/accvoucher/update"_s << 7 << update
        << QStringList{t(VoucherTexts::updated)} << true;
    QTest::newRow("update of a certified voucher refused")
        << u"update"_s << 409 << refused("سند قطعی است") << u"*"_s << 7 << update
        << QStringList{u"سند قطعی است"_s} << false;

    // A good void shows the voucher the server returns next, here 6, in update mode.
    QTest::newRow("void: the next voucher to show")
        << u"delete"_s << 200 << ok(voucherJson(6, 2)) << u"POST /api/accvoucher/delete"_s << 6 << update
        << QStringList{} << true;
    // Nothing returned after a void: insert mode with the empty voucher.
    QTest::newRow("void with nothing left: insert mode")
        << u"delete"_s << 200 << ok("null") << u"*"_s << 0 << insert << QStringList{} << true;
    QTest::newRow("void refused: the voucher stays on show with the server's word")
        << u"delete"_s << 409 << refused("سند قطعی را نمی‌توان ابطال کرد") << u"*"_s
        << 7 << update << QStringList{u"سند قطعی را نمی‌توان ابطال کرد"_s} << false;
    QTest::newRow("certify: the voucher as it now stands")
        << u"certify"_s << 200 << ok(voucherJson(7, 3, true)) << u"POST /api/accvoucher/certainchange"_s << 7
        << update << QStringList{} << true;
    QTest::newRow("certify refused: the voucher stays")
        << u"certify"_s << 409 << refused("سند تراز نیست") << u"*"_s << 7 << update
        << QStringList{u"سند تراز نیست"_s} << false;
}

void AccountingVoucherBlocTest::eventsLeaveTheRightVoucherModeAndNotices() {
    QFETCH(QString, event);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, request);
    QFETCH(int, shownID);
    QFETCH(int, mode);
    QFETCH(QStringList, notices);
    QFETCH(bool, copied);
    Fixture f;
    QVERIFY(f.start(status, body));
    QVERIFY(f.showVoucher7());
    const auto before = f.bloc->state().data;
    QStringList seen;
    QList<MessageType> kinds;
    bool finished = false;
    bool copiedBack = false;
    QObject context;
    // A notice is counted only when the message is non-empty and differs from the previous one, so
    // a message kept across several states is counted once.
    f.bloc->subscribe(&context, [&](const auto& previous, const auto& next) {
        if (!next.message.isEmpty() && next.message != previous.message) {
            seen.append(next.message);
            kinds.append(next.messageType);
        }
        if (previous.isLoading && !next.isLoading) finished = true;
        // mustSetData on any settled state marks that the form would copy the state into its
        // inputs.
        if (!next.isLoading) copiedBack |= next.mustSetData;
    });
    if (event == u"refresh")
        f.bloc->add(RefreshAccountingVoucher{9, 2, 10, 4});
    else if (event == u"new")
        f.bloc->add(NewAccountingVoucher{4});
    else if (event == u"insert")
        f.bloc->add(InsertAccountingVoucher{typedVoucher(0)});
    else if (event == u"update")
        f.bloc->add(UpdateAccountingVoucher{typedVoucher(7)});
    else if (event == u"delete")
        f.bloc->add(DeleteAccountingVoucher{7, 4, 11, 1});
    else
        f.bloc->add(ChangeCertainedAccountingVoucher{7, 4, 11, 1});
    // Waits 30 ms past the end of loading so any second request the event might send has time to
    // arrive before the count.
    QTRY_VERIFY(finished);
    QTest::qWait(30);
    QCOMPARE(f.sent().size(), 1);
    if (request != u"*") QCOMPARE(f.sent().first(), request);
    QCOMPARE(seen.size(), notices.size());
    for (qsizetype i = 0; i < notices.size(); ++i)
        if (notices[i] != u"*"_s) QCOMPARE(seen[i], notices[i]);
    // The last notice is a success when the outcome was copied into the form, and an error
    // otherwise.
    if (!notices.isEmpty()) QCOMPARE(kinds.last(), copied ? MessageType::success : MessageType::error);
    QVERIFY(!f.bloc->state().isLoading);
    QCOMPARE(int(f.bloc->state().showState), mode);
    QCOMPARE(copiedBack, copied);
    QVERIFY(f.bloc->state().data);
    if (!copied) {
        QVERIFY(f.bloc->state().data == before);  // a failure leaves what is on show alone
        return;
    }
    // voucherID is optional; the empty voucher reads as 0.
    QCOMPARE(f.bloc->state().data->voucherID.value_or(0), shownID);
    // The empty voucher shown after a refresh or void has number 1 and a date set; new is left out
    // because its reply can carry a number of its own, such as 12.
    if (shownID == 0 && event != u"new") {
        QCOMPARE(f.bloc->state().data->voucherNumber, 1);
        QVERIFY(f.bloc->state().data->voucherDateTime);
    }
    if (event == u"certify") QVERIFY(f.bloc->state().data->isCertained());
    if (event == u"delete" || event == u"certify") {
        // Void and certify send the same body: voucher 7, fiscal year 4, point 11 and tenant 1
        // from the event.
        QCOMPARE(f.sentBody(), QByteArray(R"({"voucherID":7,"fiscalYearID":4,"pointID":11,"tenantID":1})"));
    }
    if (event == u"insert") {
        // The header carries the date and the type shown.
        const auto sent = QJsonDocument::fromJson(f.sentBody()).object();
        QCOMPARE(sent.value(u"voucherDateTime"_s).toString(), u"2024-03-20T00:00:00.000"_s);
        QCOMPARE(sent.value(u"voucherType"_s).toInt(), 5);
    }
}

// Every request waits 300 ms, so the second insert and the update are added while the first store
// is still in flight.
void AccountingVoucherBlocTest::aDoubleSaveSendsOneStore() {
    Fixture f;
    QVERIFY(f.start(200, envelope(true, "", voucherJson(9, 5)), 300));
    int successes = 0;
    QObject context;
    f.bloc->subscribe(&context, [&](const auto&, const auto& next) {
        if (next.messageType == MessageType::success && !next.message.isEmpty()) ++successes;
    });
    f.bloc->add(InsertAccountingVoucher{typedVoucher(0)});
    f.bloc->add(InsertAccountingVoucher{typedVoucher(0)});
    f.bloc->add(UpdateAccountingVoucher{typedVoucher(7)});
    // Both the loading flag and isStoring must clear before checking the count.
    QTRY_VERIFY(!f.bloc->state().isLoading && !f.bloc->isStoring());
    // 400 ms is longer than the 300 ms delay, so a second store sent late would have been recorded
    // by now.
    QTest::qWait(400);
    // Only the first insert reaches the server, and only one success notice is shown.
    QCOMPARE(f.sent().size(), 1);
    QCOMPARE(successes, 1);
}

void AccountingVoucherBlocTest::theWholeVoucherForPrintOrTheEmptyOne() {
    {
        Fixture f;
        const char* both = R"([{"voucherLineID":1,"voucherID":7,"lineNumber":1,"accountID":5,"debit":1000},)"
                           R"({"voucherLineID":2,"voucherID":7,"lineNumber":2,"accountID":6,"credit":600}])";
        // Both lines are in the page, so the voucher counts as whole.
        QVERIFY(f.start(200, envelope(true, "", voucherJson(7, 3, false, both))));
        const auto voucher = awaitTask(f.bloc->wholeVoucher(7, 4));
        QCOMPARE(voucher->accountingVoucherLines.size(), 2);
        // The print fetch asks for voucher 7 with a page size of 10000 in a single GET.
        QCOMPARE(f.sent(), QStringList{u"GET /api/accvoucher/refresh/7/4/10000/1"_s});
        QCOMPARE(voucher->voucherID.value_or(0), 7);
    }
    {
        // A voucher of two lines whose page holds none is not whole.
        Fixture f;
        // The reply claims two lines but holds none; the fixture records two requests and the
        // result is the empty voucher with voucherID 0.
        QVERIFY(f.start(200, envelope(true, "", voucherJson(7, 3))));
        const auto voucher = awaitTask(f.bloc->wholeVoucher(7, 4));
        QCOMPARE(f.sent().size(), 2);
        QCOMPARE(voucher->voucherID.value_or(-1), 0);
    }
    {
        Fixture f;
        // A 500 with no body gives the empty voucher, with voucherID 0 and number 1, rather than a
        // null pointer.
        QVERIFY(f.start(500, QByteArray()));
        const auto voucher = awaitTask(f.bloc->wholeVoucher(7, 4));
        QCOMPARE(voucher->voucherID.value_or(-1), 0);
        QCOMPARE(voucher->voucherNumber, 1);
    }
}

QTEST_GUILESS_MAIN(AccountingVoucherBlocTest)
#include "accounting_voucher_bloc_test.moc"
