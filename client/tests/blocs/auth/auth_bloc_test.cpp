// The authentication flow's states for every event and failure, against a
// scripted HTTPS server.
#include "blocs/auth/auth_bloc.h"

#include <httplib.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QtTest>
#include <mutex>

#include "await_task.h"
#include "blocs/auth/auth_texts.h"
#include "repository/api_client.h"
#include "repository/client_settings.h"
#include "scripted_https_server.h"
#include "test_certificates.h"
#include "test_environment.h"

using namespace Qt::StringLiterals;

namespace {

// `profileJson` is the reply to GET /api/auth/me. `storedProfileJson` is placed in QSettings, with
// a different userID, so the expected state shows which of the two was used.
const QByteArray profileJson =
    R"({"userID":7,"fullName":"Ali","email":"","avatarUrl":null,"usersSex":true,"position":""})";
const QByteArray storedProfileJson =
    R"({"userID":3,"fullName":"Stored","email":"","avatarUrl":null,"usersSex":null,"position":""})";
// A complete sign-in reply with both tokens and a message field.
const QByteArray loginOk = R"({"success":true,"message":"","accessToken":"A","refreshToken":"R"})";

UserData profile(const QByteArray& json) {
    return UserData::fromJsonText(json);
}

// The status defaults to 200, so most routes need only a body.
struct Reply {
    int status = 200;
    QByteArray body;
};

// What the store holds before the event, what the server answers and which
// states follow. A message "status N" stands for the failure text of status N.
struct AuthCase {
    bool storedToken = false;
    std::optional<QByteArray> storedProfile;
    QHash<QString, Reply> replies;  // "POST /api/auth/login" -> reply; a missing route is a 404
    std::function<void(AuthBloc&)> send;
    QList<AuthState> expected;
    // Whether both tokens are still in the store after the case has run.
    bool tokensRemain = false;
};

// The body of POST /api/auth/signup is expected to hold exactly these six fields.
const SignUpRequested signUp{.firstName = u"سارا"_s,
                             .lastName = u"احمدی"_s,
                             .phoneNumber = u"0912"_s,
                             .sexuality = false,
                             .username = u"sara"_s,
                             .password = u"pw"_s};
// representatorCode 41 matches the personCode that the sign-up reply returns.
const TenantRequested tenant{.title = u"شرکت"_s,
                             .name = u"نمونه"_s,
                             .representatorCode = 41,
                             .phoneNumber = u"021"_s,
                             .personType = false,
                             .sexuality = true,
                             .representorIsOwner = true,
                             .representatorFirstName = u"سارا"_s,
                             .representatorLastName = u"احمدی"_s,
                             .representatorPhoneNumber = u"0912"_s,
                             .representatorSexuality = false};

// The state expected after a failed tenant request. The person fields come from the tenant event:
// representatorSexuality false becomes sexuality, and personType false becomes PersonType::real.
// The company fields come back under `entered`.
AuthTenant tenantShownAgain(const QString& message) {
    return AuthTenant{
        .message = message,
        .messageType = MessageType::error,
        .personCode = 41,
        .firstName = u"سارا"_s,
        .lastName = u"احمدی"_s,
        .phoneNumber = u"0912"_s,
        .sexuality = false,
        .representorIsOwner = true,
        .personType = PersonType::real,
        // What was typed comes back with the form.
        .entered =
            TenantEntry{.title = u"شرکت"_s, .name = u"نمونه"_s, .phoneNumber = u"021"_s, .sexuality = true}};
}

QString text(const char16_t* t) {
    return QString::fromUtf16(t);
}

// The message of a state, whatever its kind.
QString messageOf(const AuthState& state) {
    return std::visit(
        [](const auto& s) -> QString {
            if constexpr (requires { s.message; })
                return s.message;
            else
                return {};
        },
        state.value());
}

// `state` is taken by value, so the caller's state is untouched. The const_cast is needed because
// value() only hands out a const reference to the variant.
AuthState withMessage(AuthState state, const QString& message) {
    std::visit(
        [&](auto& s) {
            if constexpr (requires { s.message; }) s.message = message;
        },
        const_cast<AuthState::Value&>(state.value()));
    return state;
}

}  // namespace

// Lets QTest data columns hold AuthCase values.
Q_DECLARE_METATYPE(AuthCase)

class AuthBlocTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function and every data row. Each run gets a fresh environment and a
    // new in-memory store made shared; certificates are built once and reused.
    void init();
    // Drops the client, so the next serve() starts one that points at its own server.
    void cleanup() { ApiClient::reset(); }
    void eventsPublishTheirStates_data();
    void eventsPublishTheirStates();
    void signingOutTwicePublishesOnce();
    void sendsTheFormValues();

private:
    // Starts a server answering `replies`; records the bodies it was sent.
    void serve(const QHash<QString, Reply>& replies);

    std::unique_ptr<TestEnvironment> environment_;
    std::shared_ptr<InMemorySecureStore> store_;
    std::unique_ptr<TestCertificates> certificates_;
    std::unique_ptr<ScriptedHttpsServer> server_;
    // Guards `sent_`, which route handlers write on the server's threads.
    std::mutex mutex_;
    // Keyed like `replies` ("POST /api/auth/login"); each route keeps only the body of its last
    // request.
    QHash<QString, QByteArray> sent_;
};

void AuthBlocTest::init() {
    server_.reset();
    environment_ = std::make_unique<TestEnvironment>();
    store_ = std::make_shared<InMemorySecureStore>();
    SecureStore::setShared(store_);
    if (!certificates_) certificates_ = std::make_unique<TestCertificates>();
    QVERIFY(certificates_->isValid());
    sent_.clear();
}

// Each key is split at its space into a method and a path. Any method other than POST is
// registered as a GET, and routes not listed are left unregistered. The server starts even when
// `replies` is empty.
void AuthBlocTest::serve(const QHash<QString, Reply>& replies) {
    server_ =
        std::make_unique<ScriptedHttpsServer>(certificates_->serverCertificate(), certificates_->serverKey());
    for (auto it = replies.begin(); it != replies.end(); ++it) {
        const QStringList parts = it.key().split(u' ');
        const Reply reply = it.value();
        const QString key = it.key();
        // `reply` and `key` are captured by value so the handler stays valid after the loop ends.
        auto handler = [this, reply, key](const httplib::Request& request, httplib::Response& response) {
            {
                std::lock_guard lock(mutex_);
                sent_.insert(key, QByteArray::fromStdString(request.body));
            }
            response.status = reply.status;
            response.set_content(reply.body.toStdString(), "application/json");
        };
        if (parts[0] == u"POST")
            server_->routes().Post(parts[1].toStdString(), handler);
        else
            server_->routes().Get(parts[1].toStdString(), handler);
    }
    QVERIFY(server_->start());
    QSettings().setValue(client_settings::baseUrlKey, server_->baseUrl());
    QSettings().setValue(client_settings::caCertificatesKey, certificates_->caCertificate());
    ApiClient::reset();
    ApiClient::init();
}

void AuthBlocTest::eventsPublishTheirStates_data() {
    QTest::addColumn<AuthCase>("c");
    // Wraps an event in a function that adds it to whichever bloc the case is run against.
    const auto send = [](auto event) { return [event](AuthBloc& bloc) { bloc.add(event); }; };
    const AuthState loading = AuthLoading{};
    const AuthState signedOut = AuthUnauthenticated{};

    QTest::newRow("start without token")
        << AuthCase{.send = send(AppStarted{}), .expected = {loading, signedOut}};
    // The profile is already stored, so AppStarted authenticates without asking the server. No
    // route is served, so any request would fail.
    QTest::newRow("start with token and stored profile, server not asked")
        << AuthCase{.storedToken = true,
                    .storedProfile = storedProfileJson,
                    .send = send(AppStarted{}),
                    .expected = {loading, AuthAuthenticated{profile(storedProfileJson), {}}},
                    .tokensRemain = true};
    QTest::newRow("start with token, profile loaded")
        << AuthCase{.storedToken = true,
                    .replies = {{u"GET /api/auth/me"_s, {200, profileJson}}},
                    .send = send(AppStarted{}),
                    .expected = {loading, AuthAuthenticated{profile(profileJson), {}}},
                    .tokensRemain = true};
    // When the profile load fails, the tokens are cleared as well (tokensRemain false).
    QTest::newRow("start with token, profile load fails")
        << AuthCase{.storedToken = true,
                    .replies = {{u"GET /api/auth/me"_s, {500, "{}"}}},
                    .send = send(AppStarted{}),
                    .expected = {loading, signedOut}};
    // The stored profile is cut-off JSON; it cannot be read, and the user ends signed out.
    QTest::newRow("start with a damaged stored profile")
        << AuthCase{.storedToken = true,
                    .storedProfile = QByteArray("{\"fullName\":"),
                    .send = send(AppStarted{}),
                    .expected = {loading, signedOut}};

    const LoginRequested login{u"ali"_s, u"pw"_s};
    QTest::newRow("sign-in") << AuthCase{
        .replies = {{u"POST /api/auth/login"_s, {200, loginOk}}, {u"GET /api/auth/me"_s, {200, profileJson}}},
        .send = send(login),
        .expected = {loading, AuthAuthenticated{profile(profileJson), {}}},
        .tokensRemain = true};
    // Only a 200 counts; a 202 carrying a full sign-in body still gives connectionError.
    QTest::newRow("sign-in reply not 200")
        << AuthCase{.replies = {{u"POST /api/auth/login"_s, {202, loginOk}}},
                    .send = send(login),
                    .expected = {loading, AuthFailure{text(AuthTexts::connectionError), {}}}};
    QTest::newRow("sign-in refused") << AuthCase{
        .replies = {{u"POST /api/auth/login"_s, {200, R"({"success":false,"message":"نادرست"})"}}},
        .send = send(login),
        .expected = {loading, AuthFailure{u"نادرست"_s, {}}}};
    // "status 500" is a placeholder: the real text only has to contain "500".
    QTest::newRow("sign-in server error")
        << AuthCase{.replies = {{u"POST /api/auth/login"_s, {500, "{}"}}},
                    .send = send(login),
                    .expected = {loading, AuthFailure{u"status 500"_s, {}}}};
    // A success without "message" fails, with a text that names the missing field.
    QTest::newRow("sign-in reply without message")
        << AuthCase{.replies = {{u"POST /api/auth/login"_s,
                                 {200, R"({"success":true,"accessToken":"A","refreshToken":"R"})"}}},
                    .send = send(login),
                    .expected = {loading, AuthFailure{u"message"_s, {}}}};
    QTest::newRow("sign-in reply without token") << AuthCase{
        .replies = {{u"POST /api/auth/login"_s, {200, R"({"success":true,"message":"","accessToken":"A"})"}}},
        .send = send(login),
        .expected = {loading, AuthFailure{u"refreshToken"_s, {}}}};
    // The tokens stay even though the flow fails, because sign-in stored them before the profile
    // request failed.
    QTest::newRow("profile not 200 after sign-in") << AuthCase{
        .replies = {{u"POST /api/auth/login"_s, {200, loginOk}}, {u"GET /api/auth/me"_s, {204, ""}}},
        .send = send(login),
        .expected = {loading, AuthFailure{u"Failed to load profile"_s, {}}},
        .tokensRemain = true};

    // After a sign-up succeeds, the tenant form shows the sign-up's person fields and personCode
    // 41 from the reply, with representorIsOwner false and PersonType::legal.
    const AuthTenant tenantForm{.message = text(AuthTexts::signUpSuccess),
                                .messageType = MessageType::success,
                                .personCode = 41,
                                .firstName = u"سارا"_s,
                                .lastName = u"احمدی"_s,
                                .phoneNumber = u"0912"_s,
                                .sexuality = false,
                                .representorIsOwner = false,
                                .personType = PersonType::legal};
    QTest::newRow("sign-up") << AuthCase{
        .replies = {{u"POST /api/auth/signup"_s, {200, R"({"success":true,"message":"","personCode":41})"}}},
        .send = send(signUp),
        .expected = {loading, tenantForm}};
    QTest::newRow("sign-up refused") << AuthCase{
        .replies = {{u"POST /api/auth/signup"_s, {200, R"({"success":false,"message":"تکراری"})"}}},
        .send = send(signUp),
        .expected = {loading, AuthSignUp{u"تکراری"_s, MessageType::error}}};
    // A 201 counts as a connection error, just as a 202 does for sign-in.
    QTest::newRow("sign-up answered 201") << AuthCase{
        .replies = {{u"POST /api/auth/signup"_s, {201, R"({"success":true,"message":"","personCode":41})"}}},
        .send = send(signUp),
        .expected = {loading, AuthSignUp{text(AuthTexts::connectionError), MessageType::error}}};
    QTest::newRow("sign-up server error")
        << AuthCase{.replies = {{u"POST /api/auth/signup"_s, {500, "{}"}}},
                    .send = send(signUp),
                    .expected = {loading, AuthSignUp{u"status 500"_s, MessageType::error}}};
    QTest::newRow("sign-up success without person code")
        << AuthCase{.replies = {{u"POST /api/auth/signup"_s, {200, R"({"success":true,"message":""})"}}},
                    .send = send(signUp),
                    .expected = {loading, AuthSignUp{u"personCode"_s, MessageType::error}}};

    // Registering the tenant leads back to the signed-out state with the success text.
    QTest::newRow("tenant") << AuthCase{
        .replies = {{u"POST /api/auth/tenant"_s, {200, R"({"success":true,"message":""})"}}},
        .send = send(tenant),
        .expected = {loading, AuthUnauthenticated{text(AuthTexts::tenantSuccess), MessageType::success}}};
    QTest::newRow("tenant refused") << AuthCase{
        .replies = {{u"POST /api/auth/tenant"_s, {200, R"({"success":false,"message":"رد شد"})"}}},
        .send = send(tenant),
        .expected = {loading, tenantShownAgain(u"رد شد"_s)}};
    QTest::newRow("tenant answered 204")
        << AuthCase{.replies = {{u"POST /api/auth/tenant"_s, {204, ""}}},
                    .send = send(tenant),
                    .expected = {loading, tenantShownAgain(text(AuthTexts::connectionError))}};
    QTest::newRow("tenant server error")
        << AuthCase{.replies = {{u"POST /api/auth/tenant"_s, {403, "{}"}}},
                    .send = send(tenant),
                    .expected = {loading, tenantShownAgain(u"status 403"_s)}};

    // Opening a form also publishes a loading state first.
    QTest::newRow("open sign-up") << AuthCase{.send = send(OpenSignUpMode{}),
                                              .expected = {loading, AuthSignUp{}}};
    QTest::newRow("open recovery") << AuthCase{.send = send(OpenForgetCredentialsMode{}),
                                               .expected = {loading, AuthForgetCredentials{}}};
    const OpenTenantMode open{.firstName = u"a"_s,
                              .lastName = u"b"_s,
                              .personCode = 5,
                              .phoneNumber = u"1"_s,
                              .sexuality = true,
                              .representorIsOwner = true,
                              .personType = PersonType::real};
    QTest::newRow("open tenant") << AuthCase{
        .send = send(open),
        .expected = {loading, AuthTenant{.message = {},
                                         .messageType = {},
                                         .personCode = 5,
                                         .firstName = u"a"_s,
                                         .lastName = u"b"_s,
                                         .phoneNumber = u"1"_s,
                                         .sexuality = true,
                                         .representorIsOwner = true,
                                         .personType = PersonType::real}}};
    // Sign-out publishes only the signed-out state, with no loading, and removes both tokens and
    // the stored profile.
    QTest::newRow("sign-out") << AuthCase{.storedToken = true,
                                          .storedProfile = storedProfileJson,
                                          .send = send(LogoutRequested{}),
                                          .expected = {signedOut}};
}

void AuthBlocTest::eventsPublishTheirStates() {
    QFETCH(AuthCase, c);
    serve(c.replies);
    // Tokens and a profile are written before the repository is built, so AppStarted finds them.
    if (c.storedToken) {
        awaitTask(store_->write(u"access_token"_s, u"A"_s));
        awaitTask(store_->write(u"refresh_token"_s, u"R"_s));
    }
    if (c.storedProfile)
        QSettings().setValue(UserProfileStorageService::profileKey, QString::fromUtf8(*c.storedProfile));
    AuthRepository repository(ApiClient::sharedPointer(), std::make_unique<LoginStorageService>(store_),
                              std::make_unique<UserProfileStorageService>());
    auto bloc = std::make_shared<AuthBloc>(repository);
    QObject context;
    QList<AuthState> states;
    // Collects each next state in the order the bloc publishes them.
    bloc->subscribe(&context, [&](const AuthState&, const AuthState& next) { states.append(next); });

    c.send(*bloc);
    // Waits up to 10 s for the expected number of states, then waits 50 ms more so any extra state
    // would show up in the second comparison.
    QTRY_COMPARE_WITH_TIMEOUT(states.size(), c.expected.size(), 10000);
    QTest::qWait(50);  // nothing more follows
    QCOMPARE(states.size(), c.expected.size());
    for (qsizetype i = 0; i < states.size(); ++i) {
        QCOMPARE(states[i].kindName(), c.expected[i].kindName());
        AuthState expected = c.expected[i];
        const QString wanted = messageOf(expected);
        // Texts made by the server access are only known by what they name.
        if (wanted.startsWith(u"status ") || wanted == u"message" || wanted == u"refreshToken" ||
            wanted == u"personCode") {
            QVERIFY2(messageOf(states[i]).contains(wanted.startsWith(u"status ") ? wanted.mid(7) : wanted),
                     qPrintable(messageOf(states[i])));
            expected = withMessage(expected, messageOf(states[i]));
        }
        QVERIFY2(states[i] == expected, qPrintable(messageOf(states[i])));
    }
    // QTRY, because clearing the tokens may finish after the last state is published.
    QTRY_COMPARE(store_->entries().contains(u"access_token"_s), c.tokensRemain);
    QCOMPARE(store_->entries().contains(u"refresh_token"_s), c.tokensRemain);
    // When the tokens go, the stored profile key goes with them.
    if (!c.tokensRemain && c.storedProfile)
        QTRY_VERIFY(!QSettings().contains(UserProfileStorageService::profileKey));
}

// No server is started here, since sign-out needs none. The second LogoutRequested publishes
// nothing more, so the list holds a single AuthUnauthenticated.
void AuthBlocTest::signingOutTwicePublishesOnce() {
    AuthRepository repository(ApiClient::sharedPointer(), std::make_unique<LoginStorageService>(store_),
                              std::make_unique<UserProfileStorageService>());
    auto bloc = std::make_shared<AuthBloc>(repository);
    QObject context;
    QList<AuthState> states;
    bloc->subscribe(&context, [&](const AuthState&, const AuthState& next) { states.append(next); });
    bloc->add(LogoutRequested{});
    bloc->add(LogoutRequested{});
    QTest::qWait(50);
    QCOMPARE(states, (QList<AuthState>{AuthUnauthenticated{}}));
}

void AuthBlocTest::sendsTheFormValues() {
    serve({{u"POST /api/auth/signup"_s, {200, R"({"success":true,"message":"","personCode":41})"}},
           {u"POST /api/auth/tenant"_s, {200, R"({"success":true,"message":""})"}}});
    AuthRepository repository(ApiClient::sharedPointer(), std::make_unique<LoginStorageService>(store_),
                              std::make_unique<UserProfileStorageService>());
    auto bloc = std::make_shared<AuthBloc>(repository);
    bloc->add(signUp);
    // The tenant event is sent only once sign-up has reached the tenant form.
    QTRY_VERIFY(bloc->state().is<AuthTenant>());
    bloc->add(tenant);
    QTRY_VERIFY(bloc->state().is<AuthUnauthenticated>());
    // Held while `sent_` is read, because handlers write it on the server's threads.
    std::lock_guard lock(mutex_);
    QCOMPARE(QJsonDocument::fromJson(sent_.value(u"POST /api/auth/signup"_s)).object(),
             (QJsonObject{{u"firstName"_s, u"سارا"_s},
                          {u"lastName"_s, u"احمدی"_s},
                          {u"phoneNumber"_s, u"0912"_s},
                          {u"sexuality"_s, false},
                          {u"username"_s, u"sara"_s},
                          {u"password"_s, u"pw"_s}}));
    // The tenant body carries representatorCode and representorIsOwner with the company fields.
    // The representative's names, phone number and sexuality from the event are not part of it.
    QCOMPARE(QJsonDocument::fromJson(sent_.value(u"POST /api/auth/tenant"_s)).object(),
             (QJsonObject{{u"representatorCode"_s, 41},
                          {u"representorIsOwner"_s, true},
                          {u"title"_s, u"شرکت"_s},
                          {u"name"_s, u"نمونه"_s},
                          {u"phoneNumber"_s, u"021"_s},
                          {u"personType"_s, false},
                          {u"sexuality"_s, true}}));
}

QTEST_GUILESS_MAIN(AuthBlocTest)
#include "auth_bloc_test.moc"
