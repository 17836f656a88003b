// The line table's holder against a scripted server: what a store of the
// edited line sends and leaves on show for each kind of reply (a refusal
// keeps what was typed), what counts as a line that would be lost, one
// store at a time, and deleting a voucher's only line.
#include "blocs/accounting_voucher/voucher_lines_bloc.h"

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

QString t(const char16_t* text) {
    return QString::fromUtf16(text);
}

// Builds the server's reply wrapper by joining strings, so `message` goes in as raw text and `obj`
// as raw JSON. For example, envelope(false, "x", "null") gives
// {"succeded":false,"message":"x","obj":null}, which is a refusal that carries no voucher.
QByteArray envelope(bool succeded, const QByteArray& message, const QByteArray& obj) {
    return QByteArray(R"({"succeded":)") + (succeded ? "true" : "false") + R"(,"message":")" + message +
           R"(","obj":)" + obj + "}";
}

// Voucher 7 with `lines` (a JSON array) as its page, `count` lines in all.
QByteArray voucherJson(const QByteArray& lines, int count, qint64 debit, qint64 credit) {
    // The voucher's identifiers are fixed, and only the page, the line count and the two totals
    // vary. Tests keep the totals consistent with the lines: one stored line of 1000 plus a new
    // line of 1,500,000 gives sumDebit 1,501,000.
    return R"({"voucherID":7,"voucherNumber":3,"tenantID":1,"fiscalYearID":4,"accountingVoucherLines":)" +
           lines + R"(,"accountingVoucherLinesCount":)" + QByteArray::number(count) + R"(,"sumDebit":)" +
           QByteArray::number(debit) + R"(,"sumCredit":)" + QByteArray::number(credit) + "}";
}

const QByteArray kStoredLine =
    R"({"voucherLineID":40,"voucherID":7,"lineNumber":1,"accountID":5,"lineDescription":"اول","debit":1000,"credit":0})";

// Only the account ID varies. The picked account's ID is expected to reach the insertline body
// unchanged, which is why accountID 5 is checked there.
std::shared_ptr<AccountingCode> account(int id) {
    return std::make_shared<AccountingCode>(
        AccountingCode::fromJson(QJsonObject{{u"accountID"_s, id},
                                             {u"accountCode"_s, u"10"_s},
                                             {u"accountName"_s, u"حساب"_s},
                                             {u"accountTypeCode"_s, 1},
                                             {u"tenantID"_s, 1}}));
}

// Every request is answered with the scripted status and body.
struct Fixture {
    TestEnvironment environment;
    TestCertificates certificates;
    // One HTTPS server per fixture, started by start() and answering every route alike.
    std::unique_ptr<ScriptedHttpsServer> server;
    std::shared_ptr<VoucherLinesBloc> bloc;
    // Guards `requests` and `lastBody`, because the handler writes them on the server's threads
    // while the test reads them on its own thread.
    std::mutex mutex;
    QStringList requests;
    QByteArray lastBody;

    // Returns false instead of failing, so the caller can wrap it in QVERIFY. The settings are
    // written before ApiClient::init so the new client uses this server's URL and CA certificate.
    // `delayMs` holds each reply back, which lets a test see the bloc while a request is still
    // pending.
    bool start(int status, QByteArray body, int delayMs = 0) {
        SecureStore::setShared(std::make_shared<InMemorySecureStore>());
        if (!certificates.isValid()) return false;
        server =
            std::make_unique<ScriptedHttpsServer>(certificates.serverCertificate(), certificates.serverKey());
        // Records each request as "METHOD path?query". httplib keeps params in an ordered
        // multimap, so the query keys come out sorted, and the expected strings rely on that
        // (detailPageNumber before detailPageSize).
        auto answer = [this, status, body, delayMs](const httplib::Request& request,
                                                    httplib::Response& response) {
            {
                const std::lock_guard lock(mutex);
                std::string query;
                for (const auto& [key, value] : request.params)
                    query += (query.empty() ? "?" : "&") + key + "=" + value;
                requests.append(QString::fromStdString(request.method + " " + request.path + query));
                lastBody = QByteArray::fromStdString(request.body);
            }
            // The sleep happens outside the lock, so sent() can still be read while a reply is
            // held back.
            if (delayMs) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            response.status = status;
            // With an empty `body` only the status is sent. The tests that start this way either
            // expect no request at all or check only that one was sent.
            if (!body.isEmpty()) response.set_content(body.toStdString(), "application/json");
        };
        // Every GET and POST path matches ".*", so every request gets the same scripted reply
        // whatever its endpoint.
        server->routes().Get(".*", answer);
        server->routes().Post(".*", answer);
        if (!server->start()) return false;
        QSettings().setValue(client_settings::baseUrlKey, server->baseUrl());
        QSettings().setValue(client_settings::caCertificatesKey, certificates.caCertificate());
        ApiClient::reset();
        ApiClient::init();
        bloc = std::make_shared<VoucherLinesBloc>(
            std::make_shared<AccountingVoucherRepository>(ApiClient::sharedPointer()));
        // Voucher 7 on show with its one stored line.
        const auto voucher = AccountingVoucher::fromJson(
            QJsonDocument::fromJson(voucherJson("[" + kStoredLine + "]", 1, 1000, 0)).object());
        // The trailing 20 reappears as detailPageSize=20 in every request. The return value checks
        // that the one line is on show and that no row is in edit (editingRow -1) before each test
        // begins.
        bloc->add(ShowVoucherLines{7, 4, voucher.accountingVoucherLines, 1, 1000, 0, false, 20});
        return bloc->state().lines.size() == 1 && bloc->state().editingRow == -1;
    }
    QStringList sent() {
        const std::lock_guard lock(mutex);
        return requests;
    }
    QByteArray sentBody() {
        const std::lock_guard lock(mutex);
        return lastBody;
    }
    // The bloc is released first, so its repository lets go of the shared client before
    // ApiClient::reset drops it.
    ~Fixture() {
        bloc.reset();
        ApiClient::reset();
    }
};

}  // namespace

class VoucherLinesBlocTest : public QObject {
    Q_OBJECT

private slots:
    void storingTheTypedLine_data();
    void storingTheTypedLine();
    void whatCountsAsALineThatWouldBeLost();
    void oneStoreAtATime();
    void deletingTheOnlyLine_data();
    void deletingTheOnlyLine();
    void theEnterDirectionIsKeptForTheNextForm();
    void anUntouchedNewLineGoesWhenAnotherRowIsEdited();
};

void VoucherLinesBlocTest::storingTheTypedLine_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("stored");
    // The garbage row uses "*" because its refusal text is not pinned; it is only required to be
    // non-empty.
    QTest::addColumn<QString>("refusal");  // "*": any text
    const QByteArray bothLines =
        "[" + kStoredLine +
        R"(,{"voucherLineID":41,"voucherID":7,"lineNumber":2,"accountID":5,"lineDescription":"دوم","debit":1500000,"credit":0}])";
    // The accepted reply carries both lines, a count of 2 and a debit total of 1000 + 1,500,000 =
    // 1,501,000; the bloc is expected to show exactly these values.
    QTest::newRow("accepted: the last page, counts and totals of the reply")
        << 200 << envelope(true, "", voucherJson(bothLines, 2, 1501000, 0)) << true << QString();
    QTest::newRow("refused with the server's word")
        << 200 << envelope(false, "حساب معتبر نیست", "null") << false << u"حساب معتبر نیست"_s;
    QTest::newRow("refused without a word")
        << 200 << envelope(false, "", "null") << false << t(VoucherTexts::lineNotStored);
    // A 409 reply still carries a message, and that message becomes the refusal shown.
    QTest::newRow("a certified voucher: 409 with its word")
        << 409 << envelope(false, "سند قطعی است", "null") << false << u"سند قطعی است"_s;
    // "succeded" is true but obj is null, so there is no voucher to draw. This counts as a refusal
    // with the bloc's own lineNotStored text.
    QTest::newRow("success without the voucher: refused, not half-drawn")
        << 200 << envelope(true, "", "null") << false << t(VoucherTexts::lineNotStored);
    QTest::newRow("garbage") << 200 << QByteArray("{]") << false << u"*"_s;
}

void VoucherLinesBlocTest::storingTheTypedLine() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, stored);
    QFETCH(QString, refusal);
    Fixture f;
    QVERIFY(f.start(status, body));
    // The new row goes after the one stored line, so it is row 1 with lineNumber 2. QTRY polls
    // because the edit may open only after the event is handled.
    f.bloc->add(AddVoucherLine{});
    QTRY_COMPARE(f.bloc->state().editingRow, 1);
    QCOMPARE(f.bloc->state().lines.at(1)->lineNumber, 2);
    f.bloc->add(PickVoucherLineAccount{account(5)});
    f.bloc->add(TypeVoucherLine{VoucherLineColumns::description, u"دوم"_s});
    // The debit is typed with thousands separators; the sent body must carry the whole number
    // 1500000.
    f.bloc->add(TypeVoucherLine{VoucherLineColumns::debit, u"1,500,000"_s});
    // This copy of the state lets the refusal case prove that the draft and the lines come back
    // unchanged.
    const VoucherLinesState before = f.bloc->state();
    QVERIFY(before.hasUnsavedLine());
    QCOMPARE(awaitTask(f.bloc->storeEditedLine()), stored);
    // The line went out as typed, in whole rials, asking for the last page.
    QCOMPARE(f.sent(),
             QStringList{u"POST /api/accvoucher/insertline?detailPageNumber=-1&detailPageSize=20"_s});
    const auto sent = QJsonDocument::fromJson(f.sentBody()).object();
    QCOMPARE(sent.value(u"debit"_s).toInteger(), 1500000);
    QCOMPARE(sent.value(u"accountID"_s).toInt(), 5);
    QCOMPARE(sent.value(u"lineNumber"_s).toInt(), 2);
    QCOMPARE(sent.value(u"lineDescription"_s).toString(), u"دوم"_s);
    const VoucherLinesState& after = f.bloc->state();
    QVERIFY(!after.storing);
    if (stored) {
        QVERIFY(after.refusal.isEmpty());
        QCOMPARE(after.rowCount, 2);
        QCOMPARE(after.sumDebit, qint64(1501000));
        QCOMPARE(after.lines.size(), 2);
        QCOMPARE(after.lines.at(1)->voucherLineID, 41);
        QVERIFY(!after.hasUnsavedLine());
        return;
    }
    // Refused: what was typed stays in the row being edited, with the word.
    if (refusal == u"*")
        QVERIFY(!after.refusal.isEmpty());
    else
        QCOMPARE(after.refusal, refusal);
    // On refusal the row stays in edit and the footer keeps the stored figures: rowCount 1 and
    // sumDebit 1000, not those of the typed line.
    QCOMPARE(after.editingRow, 1);
    QCOMPARE(after.draft, before.draft);
    QVERIFY(after.hasUnsavedLine());
    QCOMPARE(after.lines, before.lines);
    QCOMPARE(after.rowCount, 1);
    QCOMPARE(after.sumDebit, qint64(1000));
    // Escape puts the stored values back and the word goes.
    f.bloc->add(CancelVoucherLine{});
    QVERIFY(f.bloc->state().refusal.isEmpty());
    QVERIFY(f.bloc->state().draft.isEmpty());
    QVERIFY(!f.bloc->state().hasUnsavedLine());
}

// hasUnsavedLine compares the draft with the stored values, not with whether anything was typed.
// "1,001" differs from 1000, but "1000" typed back counts as unchanged.
void VoucherLinesBlocTest::whatCountsAsALineThatWouldBeLost() {
    Fixture f;
    QVERIFY(f.start(200, QByteArray()));
    QVERIFY(!f.bloc->state().hasUnsavedLine());  // nothing in edit
    f.bloc->add(EditVoucherLine{0});
    QTRY_COMPARE(f.bloc->state().editingRow, 0);
    QVERIFY(!f.bloc->state().hasUnsavedLine());  // opened, untouched
    f.bloc->add(TypeVoucherLine{VoucherLineColumns::debit, u"1,001"_s});
    QVERIFY(f.bloc->state().hasUnsavedLine());
    f.bloc->add(TypeVoucherLine{VoucherLineColumns::debit, u"1000"_s});
    QVERIFY(!f.bloc->state().hasUnsavedLine());  // typed back to what is stored
    f.bloc->add(TypeVoucherLine{VoucherLineColumns::description, u"دیگر"_s});
    QVERIFY(f.bloc->state().hasUnsavedLine());
    f.bloc->add(CancelVoucherLine{});
    // Cancelling an edit of a stored row puts its stored description back into the draft.
    QCOMPARE(f.bloc->state().draft.description, u"اول"_s);
    // A new line counts once anything is typed into it.
    f.bloc->add(AddVoucherLine{});
    QTRY_COMPARE(f.bloc->state().editingRow, 1);
    QVERIFY(!f.bloc->state().hasUnsavedLine());
    f.bloc->add(TypeVoucherLine{VoucherLineColumns::credit, u"5"_s});
    QVERIFY(f.bloc->state().hasUnsavedLine());
    // Neither opening, typing nor cancelling sent a request.
    QCOMPARE(f.sent().size(), 0);  // an untouched line was left without a store
}

void VoucherLinesBlocTest::oneStoreAtATime() {
    Fixture f;
    // The 300 ms delay keeps the first store pending while the other events are tried.
    QVERIFY(f.start(200, envelope(true, "", voucherJson("[" + kStoredLine + "]", 1, 1000, 0)), 300));
    f.bloc->add(EditVoucherLine{0});
    QTRY_COMPARE(f.bloc->state().editingRow, 0);
    f.bloc->add(TypeVoucherLine{VoucherLineColumns::description, u"دیگر"_s});
    f.bloc->add(StoreVoucherLine{});
    QVERIFY(f.bloc->state().storing);
    // While it is on its way: a second store, typing, moves and deletes wait.
    QCOMPARE(awaitTask(f.bloc->storeEditedLine()), false);
    f.bloc->add(StoreVoucherLine{});
    f.bloc->add(TypeVoucherLine{VoucherLineColumns::description, u"سوم"_s});
    f.bloc->add(DeleteVoucherLine{0});
    f.bloc->add(MoveVoucherLineEdit{Qt::Key_Down});
    QCOMPARE(f.bloc->state().draft.description, u"دیگر"_s);
    QTRY_VERIFY(!f.bloc->state().storing);
    // The wait is longer than the 300 ms delay, so any store queued behind the first would have
    // reached the server by now.
    QTest::qWait(400);
    QCOMPARE(f.sent().size(), 1);
}

void VoucherLinesBlocTest::deletingTheOnlyLine_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("deleted: an empty voucher shows a new first line to type")
        << 200 << envelope(true, "", voucherJson("[]", 0, 0, 0)) << true;
    QTest::newRow("refused: the line stays, with the word")
        << 409 << envelope(false, "سند قطعی است", "null") << false;
}

void VoucherLinesBlocTest::deletingTheOnlyLine() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, deleted);
    Fixture f;
    QVERIFY(f.start(status, body));
    f.bloc->add(DeleteVoucherLine{0});
    QTRY_VERIFY(!f.bloc->state().storing);
    // A delete asks for the current page (1), unlike an insert, which asks for page -1.
    QCOMPARE(f.sent(),
             QStringList{u"POST /api/accvoucher/deleteline?detailPageNumber=1&detailPageSize=20"_s});
    QCOMPARE(QJsonDocument::fromJson(f.sentBody()).object().value(u"voucherLineID"_s).toInt(), 40);
    const VoucherLinesState& s = f.bloc->state();
    if (!deleted) {
        QCOMPARE(s.refusal, u"سند قطعی است"_s);
        QCOMPARE(s.lines.size(), 1);
        QCOMPARE(s.lines.first()->voucherLineID, 40);
        QCOMPARE(s.rowCount, 1);
        QCOMPARE(s.sumDebit, qint64(1000));
        return;
    }
    // The empty voucher shows a fresh row in edit: ID 0, lineNumber 1, page 1 of 1, even though
    // rowCount is 0. It is not unsaved until something is typed into it.
    QVERIFY(s.refusal.isEmpty());
    QCOMPARE(s.rowCount, 0);
    QCOMPARE(s.sumDebit, qint64(0));
    QCOMPARE(s.lines.size(), 1);
    QCOMPARE(s.lines.first()->voucherLineID, 0);
    QCOMPARE(s.lines.first()->lineNumber, 1);
    QCOMPARE(s.editingRow, 0);
    QCOMPARE(s.pageIndex, 1);
    QCOMPARE(s.pageCount(), 1);
    QVERIFY(!s.hasUnsavedLine());
}

void VoucherLinesBlocTest::theEnterDirectionIsKeptForTheNextForm() {
    Fixture f;
    QVERIFY(f.start(200, QByteArray()));
    // The choice lives outside the bloc instance: it survives a new voucher on show, and a newly
    // built VoucherLinesBloc starts with it.
    QVERIFY(!f.bloc->state().enterMovesDown);  // across the row until chosen
    f.bloc->add(ChooseEnterDirection{true});
    QVERIFY(f.bloc->state().enterMovesDown);
    // Another voucher on show keeps it; so does the holder of the next form.
    const auto voucher = AccountingVoucher::fromJson(
        QJsonDocument::fromJson(voucherJson("[" + kStoredLine + "]", 1, 1000, 0)).object());
    f.bloc->add(ShowVoucherLines{8, 4, voucher.accountingVoucherLines, 1, 1000, 0, false, 20});
    QVERIFY(f.bloc->state().enterMovesDown);
    VoucherLinesBloc next(std::make_shared<AccountingVoucherRepository>(ApiClient::sharedPointer()));
    QVERIFY(next.state().enterMovesDown);
    next.add(ChooseEnterDirection{false});
    // The false chosen on `next` is likewise seen by yet another new bloc.
    QVERIFY(!VoucherLinesBloc(std::make_shared<AccountingVoucherRepository>(ApiClient::sharedPointer()))
                 .state()
                 .enterMovesDown);
}

void VoucherLinesBlocTest::anUntouchedNewLineGoesWhenAnotherRowIsEdited() {
    Fixture f;
    QVERIFY(f.start(200, QByteArray()));
    f.bloc->add(AddVoucherLine{});
    QTRY_COMPARE(f.bloc->state().editingRow, 1);
    QCOMPARE(f.bloc->state().lines.size(), 2);
    // Moving the edit to row 0 drops the untouched new row 1 without a request, so `lines` again
    // matches rowCount.
    f.bloc->add(EditVoucherLine{0});
    QTRY_COMPARE(f.bloc->state().editingRow, 0);
    QCOMPARE(f.bloc->state().lines.size(), 1);  // as many rows as the footer counts
    QCOMPARE(f.bloc->state().rowCount, 1);
    // A new line with something typed is stored instead, never dropped.
    f.bloc->add(AddVoucherLine{});
    QTRY_COMPARE(f.bloc->state().editingRow, 1);
    f.bloc->add(TypeVoucherLine{VoucherLineColumns::description, u"نوشته"_s});
    // Leaving a new row that has typed text sends insertline for it rather than dropping it.
    f.bloc->add(EditVoucherLine{0});
    QTRY_VERIFY(!f.sent().isEmpty());
    QVERIFY(f.sent().first().contains(u"insertline"_s));
}

QTEST_GUILESS_MAIN(VoucherLinesBlocTest)
#include "voucher_lines_bloc_test.moc"
