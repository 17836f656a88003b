// The local stores and the authentication repository: what survives a restart
// and a sign-out, where secrets may and may not go, and sign-in against a
// scripted server.
#include <httplib.h>

#include <QCoroTask>
#include <QFile>
#include <QSettings>
#include <QtTest>

#include "await_task.h"
#include "repository/api_client.h"
#include "repository/auth_repository.h"
#include "repository/client_settings.h"
#include "scripted_https_server.h"
#include "services/keychain_secure_store.h"
#include "services/login_storage_service.h"
#include "services/user_profile_storage_service.h"
#include "test_certificates.h"
#include "test_environment.h"

using namespace Qt::StringLiterals;

namespace {

// Runs the task to completion and turns any std::exception it throws into its what() text,
// discarding any result. A task that finishes normally gives nullopt, so QVERIFY(failureOf(...))
// asserts that the operation failed.
template <typename T>
std::optional<QString> failureOf(QCoro::Task<T> task) {
    try {
        awaitTask(std::move(task));
    } catch (const std::exception& error) {
        return QString::fromStdString(error.what());
    }
    return std::nullopt;
}

// Reads the whole file. A file that cannot be opened reads as an empty array, so a later
// contains() check finds nothing instead of throwing.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One profile in the current JSON shape, shared by the storage, round-trip and sign-in tests. Its
// userID 7 is what logInOutcomes expects the "/api/auth/me" reply to yield.
const QByteArray profileJson =
    R"({"userID":7,"fullName":"مدیر نمونه","email":"a@b.c","avatarUrl":null,"usersSex":true,"position":"حسابدار"})";

}  // namespace

// Each slot gets a fresh TestEnvironment and in-memory secure store from init. Login, token and
// profile storage are checked either directly or through AuthRepository.
class AuthStorageTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void rememberedLoginSurvivesARestart_data();
    void rememberedLoginSurvivesARestart();
    void signOutKeepsTheRememberedLogin();
    void safeReadAbsorbsAFailingStore();
    void otherOperationsPassStoreFailuresOn();
    void secretsNeverReachThePreferencesFile();
    void storedProfileReadingRules_data();
    void storedProfileReadingRules();
    void missingPlatformStoreFailsClearly();

    void logInOutcomes_data();
    void logInOutcomes();
    void failedProfileLoadKeepsTheTokens();

private:
    // Supplies preferencesFile(), which the secret checks read as raw bytes after a QSettings
    // sync.
    std::unique_ptr<TestEnvironment> environment_;
    // Passed to every LoginStorageService here and installed as the shared store. Tests read its
    // entries() and make it fail with failOn or failAll.
    std::shared_ptr<InMemorySecureStore> store_;
};

// QtTest calls this before each test function, so no store contents, settings or ApiClient carry
// over from an earlier test.
void AuthStorageTest::init() {
    environment_ = std::make_unique<TestEnvironment>();
    store_ = std::make_shared<InMemorySecureStore>();
    SecureStore::setShared(store_);
    ApiClient::reset();
}

// Resets the client again after the sign-in tests, which call ApiClient::init.
void AuthStorageTest::cleanup() {
    ApiClient::reset();
}

// The username is saved and must come back in both rows; only the password depends on the remember
// flag.
void AuthStorageTest::rememberedLoginSurvivesARestart_data() {
    QTest::addColumn<bool>("remember");
    QTest::newRow("remembered") << true;
    QTest::newRow("not remembered") << false;
}

void AuthStorageTest::rememberedLoginSurvivesARestart() {
    QFETCH(bool, remember);
    {
        // The password is first saved as remembered and then saved again. In the "not remembered"
        // row the later save must drop "old secret" rather than leave it behind. The surrounding
        // spaces in " admin " and "s3cret " must come back unchanged.
        LoginStorageService first(store_);
        awaitTask(first.savePassword(u"old secret"_s, true));
        first.saveUsername(u" admin "_s);
        awaitTask(first.savePassword(u"s3cret "_s, remember));
    }
    // A new run: new service objects over the same two stores.
    LoginStorageService next(store_);
    // Built over the same store_ and the same QSettings, so it sees only what the first service
    // persisted.
    const StoredLogin login = awaitTask(next.loadLogin());
    QCOMPARE(login.username, std::optional(u" admin "_s));
    QCOMPARE(login.password, remember ? std::optional(u"s3cret "_s) : std::nullopt);
    // The flags live in QSettings. remember_username is true in both rows even though saveUsername
    // takes no flag.
    QCOMPARE(QSettings().value(u"remember_password"_s).toBool(), remember);
    QCOMPARE(QSettings().value(u"remember_username"_s).toBool(), true);
}

// Signing out must clear the session but keep what the login screen pre-fills.
void AuthStorageTest::signOutKeepsTheRememberedLogin() {
    AuthRepository repository(ApiClient::sharedPointer(), std::make_unique<LoginStorageService>(store_),
                              std::make_unique<UserProfileStorageService>());
    awaitTask(repository.loginStorage().saveToken(u"access"_s, u"refresh"_s));
    repository.loginStorage().saveUsername(u"admin"_s);
    awaitTask(repository.loginStorage().savePassword(u"pw"_s, true));
    awaitTask(repository.profileStorage().saveProfile(UserData::fromJsonText(profileJson)));
    QVERIFY(awaitTask(repository.hasAccessToken()));

    // Per the checks below, deleteToken removes the access and refresh tokens and the stored
    // profile, but keeps the username and the remembered password.
    awaitTask(repository.deleteToken());

    QVERIFY(!awaitTask(repository.hasAccessToken()));
    QCOMPARE(awaitTask(repository.loginStorage().getRefreshToken()), std::nullopt);
    QCOMPARE(awaitTask(repository.profileStorage().getProfile()), std::nullopt);
    const StoredLogin login = awaitTask(repository.loginStorage().loadLogin());
    QCOMPARE(login.username, std::optional(u"admin"_s));
    QCOMPARE(login.password, std::optional(u"pw"_s));
}

void AuthStorageTest::safeReadAbsorbsAFailingStore() {
    LoginStorageService storage(store_);
    awaitTask(storage.savePassword(u"pw"_s, true));
    storage.saveUsername(u"admin"_s);
    // Only the password key fails from here on. The username was already saved and stays readable.
    store_->failOn(LoginStorageService::passwordKey);

    // safeRead reports the failing key as nullopt instead of throwing. loadLogin then still
    // returns the username with no password.
    QCOMPARE(awaitTask(storage.safeRead()), std::nullopt);
    const StoredLogin login = awaitTask(storage.loadLogin());
    QCOMPARE(login.username, std::optional(u"admin"_s));
    QCOMPARE(login.password, std::nullopt);
}

// Unlike safeRead and loadLogin, each of these operations must throw when every store call fails,
// through the service and through AuthRepository alike.
void AuthStorageTest::otherOperationsPassStoreFailuresOn() {
    LoginStorageService storage(store_);
    store_->failAll(true);
    QVERIFY(failureOf(storage.getAccessToken()));
    QVERIFY(failureOf(storage.getRefreshToken()));
    QVERIFY(failureOf(storage.saveToken(u"a"_s, u"r"_s)));
    QVERIFY(failureOf(storage.deleteToken()));
    QVERIFY(failureOf(storage.clearAll()));
    QVERIFY(failureOf(storage.savePassword(u"pw"_s, true)));
    AuthRepository repository(ApiClient::sharedPointer(), std::make_unique<LoginStorageService>(store_),
                              std::make_unique<UserProfileStorageService>());
    QVERIFY(failureOf(repository.hasAccessToken()));
    QVERIFY(failureOf(repository.deleteToken()));
}

void AuthStorageTest::secretsNeverReachThePreferencesFile() {
    LoginStorageService storage(store_);
    awaitTask(storage.saveToken(u"ACCESS-TOKEN-VALUE"_s, u"REFRESH-TOKEN-VALUE"_s));
    storage.saveUsername(u"admin"_s);
    awaitTask(storage.savePassword(u"PASSWORD-VALUE"_s, true));
    awaitTask(UserProfileStorageService().saveProfile(UserData::fromJsonText(profileJson)));
    // Flushes QSettings to disk so the raw bytes below include everything just saved.
    QSettings().sync();

    const QByteArray preferences = fileBytes(environment_->preferencesFile());
    // These keys prove the file was written and read. Without them, the absence checks below would
    // also pass on an empty file.
    QVERIFY(preferences.contains("saved_username"));
    QVERIFY(preferences.contains("user_profile_json"));
    for (const char* secret : {"ACCESS-TOKEN-VALUE", "REFRESH-TOKEN-VALUE", "PASSWORD-VALUE"})
        QVERIFY2(!preferences.contains(secret), secret);
    // The password goes to the secure store under secured_password instead.
    QCOMPARE(store_->entries().value(u"secured_password"_s), u"PASSWORD-VALUE"_s);
}

// readable=false means getProfile must throw, not return nullopt. An older shape with "name" fills
// fullName, and a profile with neither name reads with an empty one. A missing or fractional
// userID, or truncated JSON, is refused.
void AuthStorageTest::storedProfileReadingRules_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QString>("fullName");
    QTest::addColumn<QString>("email");
    QTest::newRow("current form") << profileJson << true << u"مدیر نمونه"_s << u"a@b.c"_s;
    QTest::newRow("older run with name")
        << QByteArray(R"({"userID":3,"name":"Reza"})") << true << u"Reza"_s << QString();
    QTest::newRow("neither name") << QByteArray(R"({"userID":3})") << true << QString() << QString();
    QTest::newRow("no userID") << QByteArray(R"({"fullName":"x"})") << false << QString() << QString();
    QTest::newRow("fractional userID") << QByteArray(R"({"userID":3.5})") << false << QString() << QString();
    QTest::newRow("damaged text") << QByteArray(R"({"userID":)") << false << QString() << QString();
}

void AuthStorageTest::storedProfileReadingRules() {
    QFETCH(QByteArray, stored);
    QFETCH(bool, readable);
    // Writes the raw text straight under profileKey, bypassing saveProfile, as a profile left by
    // an earlier run would be.
    QSettings().setValue(UserProfileStorageService::profileKey, QString::fromUtf8(stored));
    UserProfileStorageService profiles;
    if (!readable) {
        QVERIFY(failureOf(profiles.getProfile()));
        return;
    }
    const std::optional<UserData> user = awaitTask(profiles.getProfile());
    QVERIFY(user);
    QTEST(user->fullName, "fullName");
    QTEST(user->email, "email");
    // What is written back reads the same.
    awaitTask(profiles.saveProfile(*user));
    QCOMPARE(awaitTask(profiles.getProfile()), user);
}

void AuthStorageTest::missingPlatformStoreFailsClearly() {
    // No session bus, hence no Secret Service and no KWallet.
    const QByteArray savedBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    // Points the session bus at a path that is not expected to exist, so the keychain store has no
    // platform backend to reach.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kez-test-bus");
    auto platform = std::make_shared<KeychainSecureStore>(u"kez_acc_test"_s);
    LoginStorageService storage(platform);

    const std::optional<QString> failure =
        failureOf(storage.saveToken(u"ACCESS-SECRET"_s, u"REFRESH-SECRET"_s));
    const std::optional<QString> readFailure = failureOf(storage.getAccessToken());
    // Restored before any QVERIFY. A failing check returns early and would otherwise leave the
    // bogus address for later tests.
    qputenv("DBUS_SESSION_BUS_ADDRESS", savedBus);

    QVERIFY(failure);
    // Failure must carry a readable message, not an empty one.
    QVERIFY(!failure->isEmpty());
    QVERIFY(readFailure);
    QSettings().sync();
    // A failed keychain write must not drop the tokens into the preferences file instead.
    QVERIFY(!fileBytes(environment_->preferencesFile()).contains("SECRET"));
}

// "refused:" is 8 characters, and the text after it is the expected message. A 201 with success
// true still counts as refused, with the generic text. A missing message, a missing refreshToken,
// a non-bool success or a 500 must throw.
void AuthStorageTest::logInOutcomes_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("outcome");  // "ok", "refused:<message>" or "error"
    QTest::newRow("signed in") << 200
                               << QByteArray(
                                      R"({"success":true,"message":"","accessToken":"A","refreshToken":"R"})")
                               << u"ok"_s;
    QTest::newRow("refused") << 200 << QByteArray(R"({"success":false,"message":"رمز اشتباه است"})")
                             << u"refused:رمز اشتباه است"_s;
    QTest::newRow("other 2xx") << 201 << QByteArray(R"({"success":true,"message":""})")
                               << u"refused:خطای ارتباط"_s;
    QTest::newRow("no message") << 200
                                << QByteArray(R"({"success":true,"accessToken":"A","refreshToken":"R"})")
                                << u"error"_s;
    QTest::newRow("no token") << 200 << QByteArray(R"({"success":true,"message":"","accessToken":"A"})")
                              << u"error"_s;
    QTest::newRow("success not bool") << 200 << QByteArray(R"({"success":"yes","message":""})") << u"error"_s;
    QTest::newRow("server error") << 500 << QByteArray("{}") << u"error"_s;
}

void AuthStorageTest::logInOutcomes() {
    QFETCH(int, status);
    QFETCH(QByteArray, reply);
    QFETCH(QString, outcome);
    TestCertificates certificates;
    QVERIFY(certificates.isValid());
    ScriptedHttpsServer server(certificates.serverCertificate(), certificates.serverKey());
    std::string sentBody;
    // Records the body in every row, so the request format is checked even when the reply leads to
    // an error.
    server.routes().Post("/api/auth/login",
                         [&](const httplib::Request& request, httplib::Response& response) {
                             sentBody = request.body;
                             response.status = status;
                             response.set_content(reply.toStdString(), "application/json");
                         });
    server.routes().Get("/api/auth/me", [](const httplib::Request& request, httplib::Response& response) {
        // Answers 200 only for "Bearer A", the token from the login reply. The "ok" row therefore
        // proves the fresh token is used for the profile request.
        response.status = request.get_header_value("Authorization") == "Bearer A" ? 200 : 401;
        response.set_content(profileJson.toStdString(), "application/json");
    });
    QVERIFY(server.start());
    // Points the client at this server and trusts the test CA. Both are set before ApiClient::init
    // is called.
    QSettings().setValue(client_settings::baseUrlKey, server.baseUrl());
    QSettings().setValue(client_settings::caCertificatesKey, certificates.caCertificate());
    ApiClient::init();
    AuthRepository repository(ApiClient::sharedPointer(), std::make_unique<LoginStorageService>(store_),
                              std::make_unique<UserProfileStorageService>());

    std::optional<UserLogin> login;
    std::optional<QString> failure;
    try {
        // The quote and apostrophe in the password check that the body is built as JSON, compared
        // field by field at the check below.
        login = awaitTask(repository.logIn(u"admin"_s, u"p\"w'"_s));
    } catch (const std::exception& error) {
        failure = QString::fromStdString(error.what());
    }

    QCOMPARE(QJsonDocument::fromJson(QByteArray::fromStdString(sentBody)).object(),
             (QJsonObject{{u"username"_s, u"admin"_s}, {u"password"_s, u"p\"w'"_s}}));
    if (outcome == u"error") {
        QVERIFY(failure);
        QVERIFY(!failure->isEmpty());
        return;
    }
    // If the call threw, its message becomes the failure text.
    QVERIFY2(login, failure ? qPrintable(*failure) : "");
    if (outcome == u"ok") {
        QVERIFY(login->success);
        QCOMPARE(login->message, QString());
        QCOMPARE(login->user->userID, 7);
        QCOMPARE(store_->entries().value(u"access_token"_s), u"A"_s);
        QCOMPARE(store_->entries().value(u"refresh_token"_s), u"R"_s);
        QCOMPARE(awaitTask(repository.profileStorage().getProfile()), login->user);
    } else {
        QVERIFY(!login->success);
        // mid(8) strips "refused:". For example, "refused:رمز اشتباه است" gives "رمز اشتباه است".
        QCOMPARE(login->message, outcome.mid(8));
        // A refused sign-in stores no token.
        QVERIFY(!store_->entries().contains(u"access_token"_s));
    }
}

// The login succeeds, but "/api/auth/me" replies 204 with no body.
void AuthStorageTest::failedProfileLoadKeepsTheTokens() {
    TestCertificates certificates;
    QVERIFY(certificates.isValid());
    ScriptedHttpsServer server(certificates.serverCertificate(), certificates.serverKey());
    server.routes().Post("/api/auth/login", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(R"({"success":true,"message":"","accessToken":"A","refreshToken":"R"})",
                             "application/json");
    });
    server.routes().Get("/api/auth/me",
                        [](const httplib::Request&, httplib::Response& response) { response.status = 204; });
    QVERIFY(server.start());
    QSettings().setValue(client_settings::baseUrlKey, server.baseUrl());
    QSettings().setValue(client_settings::caCertificatesKey, certificates.caCertificate());
    ApiClient::init();
    AuthRepository repository(ApiClient::sharedPointer(), std::make_unique<LoginStorageService>(store_),
                              std::make_unique<UserProfileStorageService>());

    const std::optional<QString> failure = failureOf(repository.logIn(u"admin"_s, u"pw"_s));

    // logIn throws with this exact text. The tokens from the login reply, already written to the
    // store, stay there.
    QCOMPARE(failure, std::optional(u"Failed to load profile"_s));
    QCOMPARE(store_->entries().value(u"access_token"_s), u"A"_s);
    QCOMPARE(store_->entries().value(u"refresh_token"_s), u"R"_s);
}

QTEST_GUILESS_MAIN(AuthStorageTest)
#include "auth_storage_test.moc"
