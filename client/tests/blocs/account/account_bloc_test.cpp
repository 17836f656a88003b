// The account holder against a scripted server: what each reply leaves on
// show, in which mode, with which notices, and one store at a time.
#include "blocs/account/account_bloc.h"

#include <httplib.h>

#include <QSettings>
#include <QtTest>
#include <atomic>

#include "blocs/account/account_texts.h"
#include "repository/api_client.h"
#include "repository/client_settings.h"
#include "repository/repository_texts.h"
#include "scripted_https_server.h"
#include "services/secure_store.h"
#include "test_certificates.h"
#include "test_environment.h"

using namespace Qt::StringLiterals;

namespace {

// The account at the centre is C (id 7, code "005"). Its parent is B (id 6, "01"), and B's parent
// is A (id 5, "1"). The test expects the full code "1/01/005" and full name "A - B - C", joined
// from the outermost parent down.
const char* const level3 =
    R"({"accountID":7,"accountCode":"005","accountName":"C","accountTypeCode":3,"tenantID":1,)"
    R"("parentAccountID":6,"description":"","accountGroupCode":null,"accountStateCode":1,)"
    R"("parentAccountingCode":{"accountID":6,"accountCode":"01","accountName":"B","accountTypeCode":2,)"
    R"("tenantID":1,"parentAccountID":5,"parentAccountingCode":{"accountID":5,"accountCode":"1",)"
    R"("accountName":"A","accountTypeCode":1,"tenantID":1,"accountGroupCode":3}}})";

// The key is spelled "succeded", matching the raw bodies used below. The message is pasted without
// escaping, so it must hold no quotes or backslashes. obj is raw JSON, for example "null" or
// level3.
std::string envelope(bool succeded, const std::string& message, const std::string& obj) {
    return std::string(R"({"succeded":)") + (succeded ? "true" : "false") + R"(,"message":")" + message +
           R"(","obj":)" + obj + "}";
}

// Turns a UTF-16 text constant into a QString so notices can be compared with it.
QString t(const char16_t* text) {
    return QString::fromUtf16(text);
}

// A scripted server answering every GET and POST with one status and body,
// and an account holder speaking to it.
struct Fixture {
    TestEnvironment environment;
    TestCertificates certificates;
    std::unique_ptr<ScriptedHttpsServer> server;
    std::shared_ptr<AccountBloc> bloc;
    // Counts POST requests. It is atomic because the server's handler threads increment it while
    // the test thread reads it.
    std::atomic<int> posts{0};

    // Returns false on invalid certificates or a failed server start. A non-zero delayMs holds
    // every answer back, which keeps a save in flight while more events arrive.
    bool start(int status, QByteArray body, int delayMs = 0) {
        SecureStore::setShared(std::make_shared<InMemorySecureStore>());
        if (!certificates.isValid()) return false;
        server =
            std::make_unique<ScriptedHttpsServer>(certificates.serverCertificate(), certificates.serverKey());
        // Captures status, body and delay by value, so each route keeps its own copy after start
        // returns.
        auto answer = [status, body, delayMs](const httplib::Request&, httplib::Response& response) {
            if (delayMs) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            response.status = status;
            response.set_content(body.toStdString(), "application/json");
        };
        // The pattern ".*" sends every GET path to the same answer.
        server->routes().Get(".*", answer);
        // The count is taken before the delay, so a request is counted as soon as it arrives.
        server->routes().Post(".*",
                              [this, answer](const httplib::Request& request, httplib::Response& response) {
                                  ++posts;
                                  answer(request, response);
                              });
        if (!server->start()) return false;
        // The settings are written before ApiClient::init, so the client is built against this
        // server and its CA.
        QSettings().setValue(client_settings::baseUrlKey, server->baseUrl());
        QSettings().setValue(client_settings::caCertificatesKey, certificates.caCertificate());
        ApiClient::reset();
        ApiClient::init();
        // The bloc is built last, over the freshly initialised shared client.
        bloc = std::make_shared<AccountBloc>(std::make_shared<AccountApi>(ApiClient::sharedPointer()));
        return true;
    }
    // The bloc is released before ApiClient::reset.
    ~Fixture() {
        bloc.reset();
        ApiClient::reset();
    }
};

// Stands for the inputs typed into the form: id 0 for an insert, 7 for an update of the stored
// account.
std::shared_ptr<const AccountingCode> typedAccount(int id) {
    auto account = std::make_shared<AccountingCode>();
    account->accountID = id;
    account->accountCode = u"005"_s;
    account->accountName = u"typed"_s;
    account->accountTypeCode = 3;
    return account;
}

}  // namespace

class AccountBlocTest : public QObject {
    Q_OBJECT

private slots:
    void initialStateAndEventSource();
    void repliesLeaveTheRightAccountModeAndNotices_data();
    void repliesLeaveTheRightAccountModeAndNotices();
    void levelAndParentChangesKeepTheTypedInputs();
    void aDoubleSaveSendsOneStore();
};

void AccountBlocTest::initialStateAndEventSource() {
    // With a null API, only state handling is exercised and no request is made.
    AccountBloc bloc(nullptr);
    const auto& s = bloc.state();
    QVERIFY(!s.isLoading && !s.mustSetData && !s.data);
    QCOMPARE(s.showState, FormShowState::update);
    QCOMPARE(s.messageType, MessageType::info);
    QVERIFY(s.eventType == AccountingCodeEventSource::none);
    // The change that made a state takes no part in equality, and stays until replaced.
    const auto changed = s.copyWith({.eventType = AccountingCodeEventSource::typeChanged});
    QVERIFY(changed == s);
    // copyWith leaves eventType as it was when the new values do not name it.
    QVERIFY(changed.copyWith({.isLoading = true}).eventType == AccountingCodeEventSource::typeChanged);
    // The text form of a source is the enum's name prefixed with "AccountingCodeEventSource.".
    QCOMPARE(toString(AccountingCodeEventSource::parentChanged),
             u"AccountingCodeEventSource.parentChanged"_s);
}

// Each row is one call and one scripted reply. A shownID of -1 marks a failure, where the data
// from before stays. A notice of "*" accepts any text, for messages not fixed by the row.
void AccountBlocTest::repliesLeaveTheRightAccountModeAndNotices_data() {
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("shownID");  // -1: the data from before stays
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("notices");
    const auto b = [](const std::string& s) { return QByteArray::fromStdString(s); };
    QTest::newRow("load of account 0: an empty form to insert")
        << u"refresh"_s << 200 << b(envelope(true, "", "null")) << 0 << int(FormShowState::insert)
        << QStringList{};
    QTest::newRow("load of a stored account: it, to update")
        << u"refresh"_s << 200 << b(envelope(true, "", level3)) << 7 << int(FormShowState::update)
        << QStringList{};
    // A 404 with an empty body yields the repository's own not-found text rather than a server
    // message.
    QTest::newRow("load answered without a body")
        << u"refresh"_s << 404 << QByteArray() << -1 << int(FormShowState::update)
        << QStringList{t(RepositoryTexts::accountNotFound)};
    QTest::newRow("insert: the notice, then an empty form for the next")
        << u"insert"_s << 200 << b(envelope(true, "", level3)) << 0 << int(FormShowState::insert)
        << QStringList{t(AccountTexts::inserted)};
    QTest::newRow("insert refused: the server's word, inputs kept")
        << u"insert"_s << 200 << b(envelope(false, "duplicate", "null")) << -1 << int(FormShowState::update)
        << QStringList{u"duplicate"_s};
    // A null message still produces one notice; its text is not checked.
    QTest::newRow("insert reply without a message")
        << u"insert"_s << 200 << QByteArray(R"({"succeded":true,"message":null,"obj":null})") << -1
        << int(FormShowState::update) << QStringList{u"*"_s};
    QTest::newRow("update: the notice, then the stored account")
        << u"update"_s << 200 << b(envelope(true, "", level3)) << 7 << int(FormShowState::update)
        << QStringList{t(AccountTexts::updated)};
    QTest::newRow("update without the stored account: one outcome, the error")
        << u"update"_s << 200 << b(envelope(true, "", "null")) << -1 << int(FormShowState::update)
        << QStringList{t(AccountTexts::updateWithoutAccount)};
    // The obj lacks most account fields, so the reply counts as a failure with some error notice.
    QTest::newRow("update with an unreadable account: one outcome, the error")
        << u"update"_s << 200 << b(envelope(true, "", R"({"accountCode":"1"})")) << -1
        << int(FormShowState::update) << QStringList{u"*"_s};
    QTest::newRow("update refused") << u"update"_s << 200 << b(envelope(false, "has children", "null")) << -1
                                    << int(FormShowState::update) << QStringList{u"has children"_s};
}

void AccountBlocTest::repliesLeaveTheRightAccountModeAndNotices() {
    QFETCH(QString, call);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, shownID);
    QFETCH(int, mode);
    QFETCH(QStringList, notices);
    Fixture f;
    QVERIFY(f.start(status, body));
    QStringList seen;
    QList<MessageType> kinds;
    bool loaded = false;
    bool copiedBack = false;
    QObject context;
    // Records each new non-empty message with its kind. loaded is set once isLoading goes from
    // true to false. copiedBack notes any settled state that asks the form to copy its data back.
    f.bloc->subscribe(&context, [&](const auto& previous, const auto& next) {
        if (!next.message.isEmpty() && next.message != previous.message) {
            seen.append(next.message);
            kinds.append(next.messageType);
        }
        if (previous.isLoading && !next.isLoading) loaded = true;
        if (!next.isLoading) copiedBack |= next.mustSetData;
    });
    if (call == u"refresh")
        f.bloc->add(RefreshAccount{0, 1});
    else if (call == u"insert")
        f.bloc->add(InsertAccount{typedAccount(0)});
    else
        f.bloc->add(UpdateAccount{typedAccount(7)});
    // After loading ends, a short wait catches any states that follow it.
    QTRY_VERIFY(loaded);
    QTest::qWait(50);
    // The count check catches a notice shown twice or a second outcome.
    QCOMPARE(seen.size(), notices.size());
    for (qsizetype i = 0; i < notices.size(); ++i) {
        if (notices[i] != u"*"_s) QCOMPARE(seen[i], notices[i]);
    }
    const bool failed = shownID < 0;
    // The last notice is an error for a failure row and a success otherwise.
    if (!notices.isEmpty()) QCOMPARE(kinds.last(), failed ? MessageType::error : MessageType::success);
    QVERIFY(!f.bloc->state().isLoading);
    QCOMPARE(int(f.bloc->state().showState), mode);
    // Only successful replies ask the form to copy data back. A failure leaves the typed inputs
    // alone.
    QCOMPARE(copiedBack, !failed);  // a failure leaves the typed inputs alone
    if (failed) {
        QVERIFY(!f.bloc->state().data);
        return;
    }
    QVERIFY(f.bloc->state().data);
    QCOMPARE(f.bloc->state().data->accountID, shownID);
    // Only the level3 reply carries the parent chain that the full code and name are built from.
    if (shownID == 7) {
        QCOMPARE(f.bloc->state().data->accountFullCode(), u"1/01/005"_s);
        QCOMPARE(f.bloc->state().data->accountFullName(), u"A - B - C"_s);
    }
}

void AccountBlocTest::levelAndParentChangesKeepTheTypedInputs() {
    // No API is needed, since these events only change local state.
    AccountBloc bloc(nullptr);
    auto parent = std::make_shared<AccountingCode>();
    parent->accountID = 5;
    parent->accountCode = u"1"_s;
    // Both changes are ignored while no account is on show.
    bloc.add(AccountTypeChanged{2});  // nothing on show yet: nothing happens
    bloc.add(ParentAccountChanged{parent});
    QVERIFY(!bloc.state().data);
    // A new account is a blank one in insert mode that the form must copy in.
    bloc.add(NewAccount{});
    QVERIFY(bloc.state().data);
    QCOMPARE(bloc.state().showState, FormShowState::insert);
    QVERIFY(bloc.state().mustSetData);
    // A type change edits the shown data without mustSetData, so the form keeps what was typed.
    bloc.add(AccountTypeChanged{2});
    QCOMPARE(bloc.state().data->accountTypeCode, 2);
    QVERIFY(bloc.state().eventType == AccountingCodeEventSource::typeChanged);
    QVERIFY(!bloc.state().mustSetData);
    // The parent change keeps the type code set just before and stays in insert mode.
    bloc.add(ParentAccountChanged{parent});
    QVERIFY(bloc.state().eventType == AccountingCodeEventSource::parentChanged);
    QCOMPARE(bloc.state().data->accountTypeCode, 2);
    QVERIFY(bloc.state().data->parentAccountingCode);
    QCOMPARE(bloc.state().data->parentAccountingCode->accountID, 5);
    QCOMPARE(bloc.state().showState, FormShowState::insert);
}

void AccountBlocTest::aDoubleSaveSendsOneStore() {
    Fixture f;
    // Each answer waits 300 ms, so the later saves arrive while the first is still in flight.
    QVERIFY(f.start(200, QByteArray::fromStdString(envelope(true, "", level3)), 300));
    int successes = 0;
    QObject context;
    f.bloc->subscribe(&context, [&](const auto&, const auto& next) {
        if (next.messageType == MessageType::success && !next.message.isEmpty()) ++successes;
    });
    f.bloc->add(InsertAccount{typedAccount(0)});
    f.bloc->add(InsertAccount{typedAccount(0)});
    f.bloc->add(UpdateAccount{typedAccount(7)});
    // The store counts as in flight immediately after the add returns.
    QVERIFY(f.bloc->isStoring());
    QTRY_VERIFY(!f.bloc->state().isLoading && !f.bloc->isStoring());
    // Waits longer than the server delay, so any extra request would have arrived by now.
    QTest::qWait(400);
    // The second insert and the update were dropped while the first insert was storing.
    QCOMPARE(f.posts.load(), 1);
    QCOMPARE(successes, 1);
    // Once the first has answered, the next save goes out.
    f.bloc->add(InsertAccount{typedAccount(0)});
    // A save sent after the first reply goes out as a second POST.
    QTRY_COMPARE(f.posts.load(), 2);
}

QTEST_GUILESS_MAIN(AccountBlocTest)
#include "account_bloc_test.moc"
