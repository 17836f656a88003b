// The client's server access against the real kez_server over HTTPS: sign-up,
// tenant, sign-in, profile, and a token renewal.
#include <QSettings>
#include <QtTest>

#include "await_task.h"
#include "kez_server_process.h"
#include "repository/api_client.h"
#include "repository/auth_repository.h"
#include "repository/client_settings.h"
#include "repository/session_repository.h"
#include "test_environment.h"

using namespace Qt::StringLiterals;

namespace {

// Writes the server's base URL and CA certificate into QSettings, then resets and re-initialises
// the shared ApiClient. The init comes after both values are stored.
void pointClientAt(const KezServerProcess& server) {
    QSettings().setValue(client_settings::baseUrlKey, server.baseUrl());
    QSettings().setValue(client_settings::caCertificatesKey, server.caCertificate());
    ApiClient::reset();
    ApiClient::init();
}

// The login storage shares the test's in-memory store. That lets a test read back and overwrite
// the tokens the repository keeps.
std::unique_ptr<AuthRepository> makeRepository(const std::shared_ptr<InMemorySecureStore>& store) {
    return std::make_unique<AuthRepository>(ApiClient::sharedPointer(),
                                            std::make_unique<LoginStorageService>(store),
                                            std::make_unique<UserProfileStorageService>());
}

}  // namespace

// Each slot starts its own server process and points the shared client at it. init gives every
// test a fresh environment and secure store.
class ServerSessionE2eTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void newUserSignsUpRegistersTenantAndSignsIn();
    void demoUserSignsInAndWrongPasswordIsRefused();

private:
    // Rebuilt in init for each test.
    std::unique_ptr<TestEnvironment> environment_;
    // Installed as the shared SecureStore and also used directly to inspect and tamper with
    // tokens.
    std::shared_ptr<InMemorySecureStore> store_;
};

// A fresh store per test, so tokens from one test never reach the next.
void ServerSessionE2eTest::init() {
    environment_ = std::make_unique<TestEnvironment>();
    store_ = std::make_shared<InMemorySecureStore>();
    SecureStore::setShared(store_);
}

// Leaves no shared client behind for the next test's pointClientAt to replace.
void ServerSessionE2eTest::cleanup() {
    ApiClient::reset();
}

void ServerSessionE2eTest::newUserSignsUpRegistersTenantAndSignsIn() {
    KezServerProcess server;
    // On a failed start, the server's own error text is the failure message.
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    pointClientAt(server);

    const auto owned = makeRepository(store_);
    AuthRepository& repository = *owned;
    // Non-Latin names and a password with a space and both quote kinds test that the text survives
    // the whole round trip.
    const AuthReply signUp = awaitTask(repository.signUp(SignUpRequest{.firstName = u"سارا"_s,
                                                                       .lastName = u"احمدی"_s,
                                                                       .phoneNumber = u"09120000000"_s,
                                                                       .sexuality = false,
                                                                       .username = u"sara"_s,
                                                                       .password = u"pass 'word\""_s}));
    QVERIFY2(signUp.success, qPrintable(signUp.message));
    // The person code is used below as the tenant's representator.
    QVERIFY(signUp.personCode > 0);

    // The registration token of the sign-up goes along: the server registers a
    // tenant only for the user it was issued to.
    const AuthReply tenant =
        awaitTask(repository.registerTenant(TenantRequest{.representatorCode = signUp.personCode,
                                                          .representorIsOwner = false,
                                                          .title = u"شرکت"_s,
                                                          .name = u"نمونه"_s,
                                                          .phoneNumber = u"0210000000"_s,
                                                          .personType = true,
                                                          .sexuality = false,
                                                          .registrationToken = signUp.registrationToken}));
    QVERIFY2(tenant.success, qPrintable(tenant.message));

    // Signs in with the exact password given at sign-up, quotes included.
    const UserLogin login = awaitTask(repository.logIn(u"sara"_s, u"pass 'word\""_s));
    QVERIFY2(login.success, qPrintable(login.message));
    QVERIFY(login.user);
    QVERIFY(login.user->userID > 0);
    QVERIFY(login.user->fullName.contains(u"سارا"));
    // The profile kept in local storage must equal the one the sign-in returned.
    QCOMPARE(awaitTask(repository.profileStorage().getProfile()), login.user);

    // An access token the server does not know: the client renews it once
    // and the caller still gets its reply.
    const QString firstRefresh = store_->entries().value(u"refresh_token"_s);
    // Overwrites the stored access token with one the server cannot accept.
    awaitTask(store_->write(u"access_token"_s, u"not-a-token"_s));
    const UserData again = awaitTask(repository.fetchProfileFromApi());
    QCOMPARE(again.userID, login.user->userID);
    // Both tokens must have been replaced by the renewal.
    QVERIFY(store_->entries().value(u"access_token"_s) != u"not-a-token"_s);
    QVERIFY(store_->entries().value(u"refresh_token"_s) != firstRefresh);

    // The roles of the new user: the position the tenant registration made.
    SessionRepository session(ApiClient::sharedPointer());
    // Exactly one position is expected for this user.
    const auto positions = awaitTask(session.fetchPositions());
    QCOMPARE(positions.size(), 1);
    QVERIFY(!awaitTask(session.fetchPermissions(positions.first()->positionID, true)).isEmpty());

    // Signing out ends the tokens here at once, whether or not the server
    // knows the sign-out call.
    awaitTask(repository.logOut());
    // Neither token may remain in the store after sign-out.
    QVERIFY(!store_->entries().contains(u"access_token"_s));
    QVERIFY(!store_->entries().contains(u"refresh_token"_s));
}

void ServerSessionE2eTest::demoUserSignsInAndWrongPasswordIsRefused() {
    // The demo option makes the server supply a demo user and password.
    KezServerProcess server(KezServerProcess::Options{.demo = true});
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    // The rest of the test needs a demo account to sign in with.
    QVERIFY(!server.demoUser().isEmpty());
    pointClientAt(server);
    const auto owned = makeRepository(store_);
    AuthRepository& repository = *owned;

    // Appending "x" gives a password that differs from the demo one by one character.
    const UserLogin refused = awaitTask(repository.logIn(server.demoUser(), server.demoPassword() + u"x"_s));
    QVERIFY(!refused.success);
    QVERIFY(!refused.message.isEmpty());
    // A refused sign-in must store no access token.
    QVERIFY(!store_->entries().contains(u"access_token"_s));

    const UserLogin login = awaitTask(repository.logIn(server.demoUser(), server.demoPassword()));
    QVERIFY2(login.success, qPrintable(login.message));
    // A successful sign-in must leave an access token behind.
    QVERIFY(awaitTask(repository.hasAccessToken()));
    // The server never logs the password it was sent.
    QVERIFY(!server.log().contains(server.demoPassword().toUtf8()));
}

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(ServerSessionE2eTest)
#include "server_session_e2e_test.moc"
