// The book holder against a scripted server: what each reply leaves on show,
// in which mode, with which notice.
#include "blocs/account_fiscal_year/account_fiscal_year_bloc.h"

#include <httplib.h>

#include <QSettings>
#include <QtTest>

#include "blocs/account_fiscal_year/account_fiscal_year_texts.h"
#include "repository/api_client.h"
#include "repository/client_settings.h"
#include "repository/repository_texts.h"
#include "scripted_https_server.h"
#include "services/secure_store.h"
#include "test_certificates.h"
#include "test_environment.h"

using namespace Qt::StringLiterals;

namespace {

// One fiscal year with fixed dates. The name is pasted without escaping, so it must hold no
// quotes.
std::string book(int id, const std::string& name) {
    return R"({"fiscalYearID":)" + std::to_string(id) + R"(,"tenantID":1,"name":")" + name +
           R"(","description":"","startDate":"2025-03-21T00:00:00.000","endDate":"2026-03-20T23:59:59.000"})";
}

// The message is pasted without escaping. obj is raw JSON, either a book or "null".
std::string envelope(bool succeded, const std::string& message, const std::string& obj) {
    return std::string(R"({"succeded":)") + (succeded ? "true" : "false") + R"(,"message":")" + message +
           R"(","obj":)" + obj + "}";
}

// Turns a UTF-16 text constant into a QString so notices can be compared with it.
QString t(const char16_t* text) {
    return QString::fromUtf16(text);
}

}  // namespace

class AccountFiscalYearBlocTest : public QObject {
    Q_OBJECT

private slots:
    void repliesLeaveTheRightBookModeAndNotice_data();
    void repliesLeaveTheRightBookModeAndNotice();
    void aRefusedInsertKeepsTheTypedInputs();
};

// The mode column holds a FormShowState as int. An empty name means no book is on show, or only
// one with id 0.
void AccountFiscalYearBlocTest::repliesLeaveTheRightBookModeAndNotice_data() {
    QTest::addColumn<QString>("call");  // what the form sends
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("name");  // of the book on show ("" for a fresh one)
    QTest::addColumn<int>("mode");      // FormShowState
    QTest::addColumn<QStringList>("notices");
    // Although succeded is false, the template book is shown for insert and no notice appears.
    QTest::newRow("first book of a new company: the template, no notice")
        << u"refresh"_s << 200 << QByteArray::fromStdString(envelope(false, "", book(0, "template")))
        << u"template"_s << int(FormShowState::insert) << QStringList{};
    QTest::newRow("first book of a company with books")
        << u"refresh"_s << 200 << QByteArray::fromStdString(envelope(true, "", book(4, "b4"))) << u"b4"_s
        << int(FormShowState::update) << QStringList{};
    // A 404 that carries a body shows the server's message as the notice.
    QTest::newRow("refresh of a book that is gone: the server's word")
        << u"refresh"_s << 404 << QByteArray(R"({"succeded":false,"message":"gone","obj":null})") << u""_s
        << int(FormShowState::update) << QStringList{u"gone"_s};
    // A 404 with an empty body falls back to the repository's not-found text.
    QTest::newRow("refresh answered without a body")
        << u"refresh"_s << 404 << QByteArray() << u""_s << int(FormShowState::update)
        << QStringList{t(RepositoryTexts::fiscalYearNotFound)};
    QTest::newRow("new: the server's template to insert")
        << u"new"_s << 200 << QByteArray::fromStdString(envelope(true, "", book(0, "new"))) << u"new"_s
        << int(FormShowState::insert) << QStringList{t(FiscalYearTexts::creating)};
    QTest::newRow("delete: the next book")
        << u"delete"_s << 200 << QByteArray::fromStdString(envelope(true, "", book(2, "next"))) << u"next"_s
        << int(FormShowState::update) << QStringList{t(FiscalYearTexts::deleted)};
    QTest::newRow("delete of the only book is refused")
        << u"delete"_s << 409 << QByteArray(R"({"succeded":false,"message":"only one","obj":null})") << u""_s
        << int(FormShowState::update) << QStringList{u"only one"_s};
    // Deleting the last book leaves nothing to show, so the form switches to insert with no
    // notice.
    QTest::newRow("delete of the last book")
        << u"delete"_s << 200 << QByteArray::fromStdString(envelope(true, "", "null")) << u""_s
        << int(FormShowState::insert) << QStringList{};
}

void AccountFiscalYearBlocTest::repliesLeaveTheRightBookModeAndNotice() {
    QFETCH(QString, call);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, name);
    QFETCH(int, mode);
    QFETCH(QStringList, notices);
    TestEnvironment environment;
    // The shared store is installed before the client is initialised.
    SecureStore::setShared(std::make_shared<InMemorySecureStore>());
    TestCertificates certificates;
    QVERIFY(certificates.isValid());
    ScriptedHttpsServer server(certificates.serverCertificate(), certificates.serverKey());
    // Only GET is routed, and every path gets the row's status and body.
    server.routes().Get(".*", [status, body](const httplib::Request&, httplib::Response& response) {
        response.status = status;
        response.set_content(body.toStdString(), "application/json");
    });
    QVERIFY(server.start());
    QSettings().setValue(client_settings::baseUrlKey, server.baseUrl());
    QSettings().setValue(client_settings::caCertificatesKey, certificates.caCertificate());
    ApiClient::reset();
    ApiClient::init();

    auto bloc = std::make_shared<AccountFiscalYearBloc>(
        std::make_shared<FiscalYearRepository>(ApiClient::sharedPointer()));
    QStringList seen;
    bool loaded = false;
    QObject context;
    // Records each new non-empty message. loaded is set once isLoading goes from true to false.
    bloc->subscribe(&context, [&](const auto& previous, const auto& next) {
        if (!next.message.isEmpty() && next.message != previous.message) seen.append(next.message);
        if (previous.isLoading && !next.isLoading) loaded = true;
    });
    if (call == u"refresh")
        bloc->add(RefreshAccountFiscalYear{0, 1});
    else if (call == u"new")
        bloc->add(NewAccountFiscalYear{1});
    else
        bloc->add(DeleteAccountFiscalYear{3, 1});
    // Waits for the load to end, then a little longer for states that follow it.
    QTRY_VERIFY(loaded);
    QTest::qWait(50);
    // The comparison is exact, so both the order and the number of notices count.
    QCOMPARE(seen, notices);
    QVERIFY(!bloc->state().isLoading);
    QCOMPARE(int(bloc->state().showState), mode);
    if (name.isEmpty()) {
        QVERIFY(!bloc->state().data || bloc->state().data->fiscalYearID == 0);
    } else {
        QVERIFY(bloc->state().data);
        QCOMPARE(bloc->state().data->name, name);
        // A shown book asks the form to copy its values in.
        QVERIFY(bloc->state().mustSetData);
    }
    // With no fixture here, the shared client is reset by hand.
    ApiClient::reset();
}

void AccountFiscalYearBlocTest::aRefusedInsertKeepsTheTypedInputs() {
    TestEnvironment environment;
    SecureStore::setShared(std::make_shared<InMemorySecureStore>());
    TestCertificates certificates;
    QVERIFY(certificates.isValid());
    ScriptedHttpsServer server(certificates.serverCertificate(), certificates.serverKey());
    // GET always returns stored book 4. POST always refuses with "overlaps".
    server.routes().Get(".*", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(envelope(true, "", book(4, "stored")), "application/json");
    });
    server.routes().Post(".*", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(envelope(false, "overlaps", "null"), "application/json");
    });
    QVERIFY(server.start());
    QSettings().setValue(client_settings::baseUrlKey, server.baseUrl());
    QSettings().setValue(client_settings::caCertificatesKey, certificates.caCertificate());
    ApiClient::reset();
    ApiClient::init();
    auto bloc = std::make_shared<AccountFiscalYearBloc>(
        std::make_shared<FiscalYearRepository>(ApiClient::sharedPointer()));
    bloc->add(RefreshAccountFiscalYear{0, 1});
    // The first load finishes before subscribing, so its mustSetData is not counted.
    QTRY_VERIFY(bloc->state().data && !bloc->state().isLoading);
    // Every state from the save on must leave the inputs alone.
    bool copiedBack = false;
    QObject context;
    bloc->subscribe(&context,
                    [&copiedBack](const auto&, const auto& next) { copiedBack |= next.mustSetData; });
    // Round 0 tries an insert and round 1 an update. Both are expected to end in the "overlaps"
    // refusal.
    for (int round = 0; round < 2; ++round) {
        // The book on show before the save; a refusal must leave exactly this pointer in place.
        const auto stored = bloc->state().data;
        auto typed = std::make_shared<AccountingFiscalYear>();
        typed->name = u"typed"_s;
        if (round == 0)
            bloc->add(InsertAccountFiscalYear{typed});
        else
            bloc->add(UpdateAccountFiscalYear{typed});
        QTRY_VERIFY(bloc->state().message == u"overlaps"_s && !bloc->state().isLoading);
        QCOMPARE(bloc->state().messageType, MessageType::error);
        QCOMPARE(bloc->state().data, stored);
        QVERIFY(!copiedBack);
        // The refresh returns book 4 again with an empty message. That lets the next round detect
        // "overlaps" as new.
        bloc->add(RefreshAccountFiscalYear{4, 1});  // clears the message for the next round
        QTRY_VERIFY(bloc->state().message.isEmpty() && !bloc->state().isLoading);
        // Reset after the refresh, whose own state may ask for a copy-back.
        copiedBack = false;
    }
    ApiClient::reset();
}

QTEST_GUILESS_MAIN(AccountFiscalYearBlocTest)
#include "account_fiscal_year_bloc_test.moc"
