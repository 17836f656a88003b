// The client's server access against the real kez_server over HTTPS: sign-up,
// tenant, sign-in, profile, and a token renewal.
#include <QJsonArray>
#include <QJsonObject>
#include <QSettings>
#include <QtTest>

#include "await_task.h"
#include "kez_server_process.h"
#include "repository/api_client.h"
#include "repository/auth_repository.h"
#include "repository/client_settings.h"
#include "test_environment.h"

using namespace Qt::StringLiterals;

namespace {

void pointClientAt(const KezServerProcess& server) {
    QSettings().setValue(client_settings::baseUrlKey, server.baseUrl());
    QSettings().setValue(client_settings::caCertificatesKey, server.caCertificate());
    ApiClient::reset();
    ApiClient::init();
}

QJsonObject post(const QString& path, const QJsonObject& body) {
    const ApiResponse reply = awaitTask(ApiClient::client().post(path, body));
    return reply.data().toObject();
}

}  // namespace

class ServerSessionE2eTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void newUserSignsUpRegistersTenantAndSignsIn();
    void demoUserSignsInAndWrongPasswordIsRefused();

private:
    std::unique_ptr<TestEnvironment> environment_;
    std::shared_ptr<InMemorySecureStore> store_;
};

void ServerSessionE2eTest::init() {
    environment_ = std::make_unique<TestEnvironment>();
    store_ = std::make_shared<InMemorySecureStore>();
    SecureStore::setShared(store_);
}

void ServerSessionE2eTest::cleanup() {
    ApiClient::reset();
}

void ServerSessionE2eTest::newUserSignsUpRegistersTenantAndSignsIn() {
    KezServerProcess server;
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    pointClientAt(server);

    const QJsonObject signUp = post(u"/api/auth/signup"_s, {{u"firstName"_s, u"سارا"_s},
                                                            {u"lastName"_s, u"احمدی"_s},
                                                            {u"phoneNumber"_s, u"09120000000"_s},
                                                            {u"sexuality"_s, false},
                                                            {u"username"_s, u"sara"_s},
                                                            {u"password"_s, u"pass 'word\""_s}});
    QCOMPARE(signUp.value(u"success"), QJsonValue(true));
    QVERIFY(signUp.value(u"personCode").isDouble());
    const int personCode = signUp.value(u"personCode").toInt();

    const QJsonObject tenant = post(u"/api/auth/tenant"_s, {{u"representatorCode"_s, personCode},
                                                            {u"representorIsOwner"_s, false},
                                                            {u"title"_s, u"شرکت"_s},
                                                            {u"name"_s, u"نمونه"_s},
                                                            {u"phoneNumber"_s, u"0210000000"_s},
                                                            {u"personType"_s, true},
                                                            {u"sexuality"_s, false}});
    QCOMPARE(tenant.value(u"success"), QJsonValue(true));

    AuthRepository repository(std::make_unique<LoginStorageService>(store_),
                              std::make_unique<UserProfileStorageService>());
    const UserLogin login = awaitTask(repository.logIn(u"sara"_s, u"pass 'word\""_s));
    QVERIFY2(login.success, qPrintable(login.message));
    QVERIFY(login.user);
    QVERIFY(login.user->userID > 0);
    QVERIFY(login.user->fullName.contains(u"سارا"));
    QCOMPARE(awaitTask(repository.profileStorage().getProfile()), login.user);

    // An access token the server does not know: the client renews it once
    // and the caller still gets its reply.
    const QString firstRefresh = store_->entries().value(u"refresh_token"_s);
    awaitTask(store_->write(u"access_token"_s, u"not-a-token"_s));
    const UserData again = awaitTask(repository.fetchProfileFromApi());
    QCOMPARE(again.userID, login.user->userID);
    QVERIFY(store_->entries().value(u"access_token"_s) != u"not-a-token"_s);
    QVERIFY(store_->entries().value(u"refresh_token"_s) != firstRefresh);

    // The roles of the new user: the position the tenant registration made.
    const ApiResponse positions = awaitTask(ApiClient::client().get(u"/api/auth/pos"_s));
    QCOMPARE(positions.statusCode, 200);
    QCOMPARE(positions.data().toObject().value(u"success"), QJsonValue(true));
    QCOMPARE(positions.data().toObject().value(u"list").toArray().size(), 1);
}

void ServerSessionE2eTest::demoUserSignsInAndWrongPasswordIsRefused() {
    KezServerProcess server(KezServerProcess::Options{.demo = true});
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    QVERIFY(!server.demoUser().isEmpty());
    pointClientAt(server);
    AuthRepository repository(std::make_unique<LoginStorageService>(store_),
                              std::make_unique<UserProfileStorageService>());

    const UserLogin refused = awaitTask(repository.logIn(server.demoUser(), server.demoPassword() + u"x"_s));
    QVERIFY(!refused.success);
    QVERIFY(!refused.message.isEmpty());
    QVERIFY(!store_->entries().contains(u"access_token"_s));

    const UserLogin login = awaitTask(repository.logIn(server.demoUser(), server.demoPassword()));
    QVERIFY2(login.success, qPrintable(login.message));
    QVERIFY(awaitTask(repository.hasAccessToken()));
    // The server never logs the password it was sent.
    QVERIFY(!server.log().contains(server.demoPassword().toUtf8()));
}

QTEST_GUILESS_MAIN(ServerSessionE2eTest)
#include "server_session_e2e_test.moc"
