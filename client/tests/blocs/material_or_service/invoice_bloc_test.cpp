// The invoice holder against a scripted server: the body it posts (dates as
// UTC instants, due thirty days later) and how a stored, refused or failed
// save ends.
#include "blocs/invoice/invoice_bloc.h"

#include <httplib.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTimeZone>
#include <QtTest>
#include <mutex>

#include "repository/api_client.h"
#include "repository/client_settings.h"
#include "scripted_https_server.h"
#include "services/secure_store.h"
#include "test_certificates.h"
#include "test_environment.h"

using namespace Qt::StringLiterals;

class InvoiceBlocTest : public QObject {
    Q_OBJECT

private slots:
    void saveEndsStoredOrRefused_data();
    void saveEndsStoredOrRefused();
};

// Covers three outcomes: 201 with a success envelope, 204 with no body, and a 422 refusal carrying
// the server's message. Failure is expected to be empty unless the save is refused.
void InvoiceBlocTest::saveEndsStoredOrRefused_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QString>("failure");
    QTest::newRow("created") << 201
                             << QByteArray(R"({"succeded":true,"message":"","obj":{"invoiceNumber":1}})")
                             << true << u""_s;
    // A 2xx with no body still counts as stored.
    QTest::newRow("any 2xx without a body") << 204 << QByteArray() << true << u""_s;
    QTest::newRow("refused with the server's word")
        << 422 << QByteArray(R"({"succeded":false,"message":"فاکتور بدون ردیف","obj":null})") << false
        << u"فاکتور بدون ردیف"_s;
}

void InvoiceBlocTest::saveEndsStoredOrRefused() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, saved);
    QFETCH(QString, failure);
    TestEnvironment environment;
    SecureStore::setShared(std::make_shared<InMemorySecureStore>());
    TestCertificates certificates;
    QVERIFY(certificates.isValid());
    ScriptedHttpsServer server(certificates.serverCertificate(), certificates.serverKey());
    std::mutex mutex;
    QList<QPair<QString, QByteArray>> requests;
    // A catch-all POST route. It records the path and body under the lock and answers with the
    // row's status. The content is left unset when the body is empty.
    server.routes().Post(".*", [&](const httplib::Request& request, httplib::Response& response) {
        {
            std::lock_guard lock(mutex);
            requests.append({QString::fromStdString(request.path), QByteArray::fromStdString(request.body)});
        }
        response.status = status;
        if (!body.isEmpty()) response.set_content(body.toStdString(), "application/json");
    });
    QVERIFY(server.start());
    QSettings().setValue(client_settings::baseUrlKey, server.baseUrl());
    QSettings().setValue(client_settings::caCertificatesKey, certificates.caCertificate());
    ApiClient::reset();
    ApiClient::init();
    auto bloc =
        std::make_shared<InvoiceBloc>(std::make_shared<InvoiceRepository>(ApiClient::sharedPointer()));

    // 23:30 on 10 January in a zone three and a half hours ahead of UTC.
    Invoice invoice;
    // 23:30 at UTC+3:30 is 20:00 UTC on the same day, so the date goes as
    // 2026-01-10T20:00:00.000Z. Thirty days later gives the due date, 2026-02-09T20:00:00.000Z.
    invoice.date = QDateTime(QDate(2026, 1, 10), QTime(23, 30), QTimeZone(12600));
    // The leading and trailing spaces must reach the server unchanged, since the body is compared
    // exactly.
    invoice.memo = u" memo as typed "_s;
    invoice.lines = {InvoiceLine{u"a"_s, 2, 1500.0, std::nullopt}, InvoiceLine{u"b"_s, 1, 0.5, std::nullopt}};
    bloc->add(CreateInvoice{invoice});
    bloc->add(CreateInvoice{invoice});  // a second click while the first runs sends nothing
    // Waits for the first attempt to end. attempt stays at 1 because the second add sent nothing.
    QTRY_VERIFY(bloc->state().attempt == 1 && !bloc->state().isSaving);
    QCOMPARE(bloc->state().saved, saved);
    QCOMPARE(bloc->state().failure, failure);

    // Exactly one request despite two adds.
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().first, u"/api/invoices"_s);
    const QJsonObject sent = QJsonDocument::fromJson(requests.first().second).object();
    QCOMPARE(sent.value(u"date"_s).toString(), u"2026-01-10T20:00:00.000Z"_s);
    QCOMPARE(sent.value(u"dueDate"_s).toString(), u"2026-02-09T20:00:00.000Z"_s);
    QCOMPARE(sent.value(u"memo"_s).toString(), invoice.memo);
    const QJsonArray lines = sent.value(u"lines"_s).toArray();
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0).toObject().value(u"description"_s).toString(), u"a"_s);
    QCOMPARE(lines.at(0).toObject().value(u"quantity"_s).toInt(), 2);
    QCOMPARE(lines.at(0).toObject().value(u"unitPrice"_s).toDouble(), 1500.0);
    // A line with no account is sent with accountId as JSON null.
    QVERIFY(lines.at(1).toObject().value(u"accountId"_s).isNull());
    QCOMPARE(lines.at(1).toObject().value(u"unitPrice"_s).toDouble(), 0.5);

    // A refused invoice may be sent again; a stored one is not sent twice.
    bloc->add(CreateInvoice{invoice});
    // 200 ms lets a third request arrive. It arrives after a refusal; after a stored save it does
    // not.
    QTest::qWait(200);
    QCOMPARE(requests.size(), saved ? 1 : 2);
    // Resets the shared client while the server still exists. The server is destroyed only when
    // the function returns.
    ApiClient::reset();
}

QTEST_GUILESS_MAIN(InvoiceBlocTest)
#include "invoice_bloc_test.moc"
