/*
 * Test fixture that builds an AccountingApp over an in-memory secure store and points its API
 * client at a local HTTPS server that plays back scripted replies. Tests script replies with
 * setReply, keyed by "METHOD path". They call start to launch the server, then drive the app
 * through services. Afterwards they inspect the recorded bodies and headers with requests, count
 * and lastHeaders. The server handler runs on the server's threads, so every access to the shared
 * reply and request state takes mutex_. The shell_json helpers build the JSON envelopes these
 * scripted replies use.
 */
#include "shell_fixture.h"

#include <httplib.h>

#include <QJsonDocument>
#include <QSettings>

#include "app_routes.h"
#include "await_task.h"
#include "repository/api_client.h"
#include "repository/client_settings.h"

using namespace Qt::StringLiterals;

ShellFixture::ShellFixture(std::shared_ptr<InMemorySecureStore> store)
    : environment_(std::make_unique<TestEnvironment>()),
      store_(store ? std::move(store) : std::make_shared<InMemorySecureStore>()),
      certificates_(std::make_unique<TestCertificates>()) {
    // The shared store is installed before the app and its LoginStorageService are built over
    // store_.
    SecureStore::setShared(store_);
    ApiClient::reset();
    app_ = std::make_unique<AccountingApp>(
        std::make_shared<AuthRepository>(ApiClient::sharedPointer(),
                                         std::make_unique<LoginStorageService>(store_),
                                         std::make_unique<UserProfileStorageService>()),
        std::make_shared<SessionRepository>(ApiClient::sharedPointer()));
}

void ShellFixture::restart() {
    // The navigator is deleted explicitly before the app that hands it out is released.
    if (AppNavigator* navigator = app_->navigator()) delete navigator;
    app_.reset();
    // The client is reset and re-initialized before the new app captures
    // ApiClient::sharedPointer(), so the new repositories share the fresh client.
    ApiClient::reset();
    ApiClient::init();
    app_ = std::make_unique<AccountingApp>(
        std::make_shared<AuthRepository>(ApiClient::sharedPointer(),
                                         std::make_unique<LoginStorageService>(store_),
                                         std::make_unique<UserProfileStorageService>()),
        std::make_shared<SessionRepository>(ApiClient::sharedPointer()));
}

ShellFixture::~ShellFixture() {
    if (AppNavigator* navigator = app_->navigator()) delete navigator;
    // Teardown order is app first, then server, then the shared client.
    app_.reset();
    server_.reset();
    ApiClient::reset();
}

// A later call for the same route replaces the earlier reply.
void ShellFixture::setReply(const QString& route, Reply reply) {
    std::lock_guard lock(mutex_);
    replies_.insert(route, std::move(reply));
}

bool ShellFixture::start() {
    // Returns false without creating the server when the test certificates are unusable.
    if (!certificates_->isValid()) return false;
    server_ =
        std::make_unique<ScriptedHttpsServer>(certificates_->serverCertificate(), certificates_->serverKey());
    auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        // The key joins the method and the path with one space, e.g. "POST /auth/login", so
        // setReply and count must use that exact form.
        const QString route = QString::fromStdString(request.method + " " + request.path);
        // This is the reply for any route that was never scripted.
        Reply reply{404, R"({"success":false,"message":"not scripted"})"};
        {
            std::lock_guard lock(mutex_);
            requests_.append({route, QByteArray::fromStdString(request.body)});
            QHash<QString, QString> headers;
            for (const auto& [name, value] : request.headers)
                headers.insert(QString::fromStdString(name).toLower(), QString::fromStdString(value));
            // Only the most recent request's headers are kept per route.
            lastHeaders_.insert(route, headers);
            // The reply is copied under the lock; the response is then filled outside it.
            reply = replies_.value(route, reply);
        }
        response.status = reply.status;
        response.set_content(reply.body.toStdString(), "application/json");
    };
    // The ".*" patterns send every GET and POST path to the one handler.
    server_->routes().Get(".*", handler);
    server_->routes().Post(".*", handler);
    if (!server_->start()) return false;
    pointClientAt(server_->baseUrl(), certificates_->caCertificate());
    return true;
}

void ShellFixture::pointClientAt(const QString& baseUrl, const QString& caCertificate) {
    // The settings are written before ApiClient is reset and re-initialized.
    QSettings().setValue(client_settings::baseUrlKey, baseUrl);
    QSettings().setValue(client_settings::caCertificatesKey, caCertificate);
    ApiClient::reset();
    ApiClient::init();
}

QList<QPair<QString, QByteArray>> ShellFixture::requests() {
    std::lock_guard lock(mutex_);
    return requests_;
}

QHash<QString, QString> ShellFixture::lastHeaders(const QString& route) {
    std::lock_guard lock(mutex_);
    return lastHeaders_.value(route);
}

ShellServices ShellFixture::services() {
    return shellServices(*app_);
}

// Counts exact key matches; two recorded "POST /login" requests give 2.
int ShellFixture::count(const QString& route) {
    std::lock_guard lock(mutex_);
    return int(
        std::count_if(requests_.begin(), requests_.end(), [&](const auto& r) { return r.first == route; }));
}

void ShellFixture::storeSignIn(const QByteArray& profileJson) {
    // awaitTask makes each write finish before the next step, so the tokens exist before the app
    // starts.
    awaitTask(store_->write(u"access_token"_s, u"A"_s));
    awaitTask(store_->write(u"refresh_token"_s, u"R"_s));
    QSettings().setValue(u"user_profile_json"_s, QString::fromUtf8(profileJson));
}

namespace shell_json {

// Builds a fiscal year under tenant 1 with null start and end dates.
QJsonObject book(int id, const QString& name) {
    return {{u"fiscalYearID"_s, id},
            {u"tenantID"_s, 1},
            {u"name"_s, name},
            {u"description"_s, u""_s},
            {u"startDate"_s, QJsonValue()},
            {u"endDate"_s, QJsonValue()}};
}

QJsonObject role(int id, const QString& name, std::optional<QList<QJsonObject>> books,
                 std::optional<QString> personnelFirstName) {
    QJsonObject tenant{{u"tenantID"_s, 1}, {u"name"_s, u"شرکت"_s}};
    // With std::nullopt the accountingFiscalYears key is left out; an empty list gives an empty
    // array instead.
    if (books) {
        QJsonArray list;
        for (const QJsonObject& b : *books) list.append(b);
        tenant.insert(u"accountingFiscalYears"_s, list);
    }
    // The nested codes come from id. For id 2: person 12, department 22, worker 32, personnel 42,
    // chart point 52.
    const QJsonObject person{{u"code"_s, 10 + id},
                             {u"personFirstName"_s, u"مالک"_s},
                             {u"personName"_s, u"دفتر"_s},
                             {u"tenant"_s, tenant}};
    const QJsonObject department{{u"code"_s, 20 + id},
                                 {u"personCode"_s, 10 + id},
                                 {u"departmentName"_s, u"دفتر مرکزی"_s},
                                 {u"person"_s, person}};
    QJsonObject role{{u"positionID"_s, id},
                     {u"departmentCode"_s, 20 + id},
                     {u"workShiftCode"_s, 1},
                     {u"positionName"_s, name},
                     {u"department"_s, department}};
    // Without a first name, orgChartPoints is an empty array rather than missing.
    if (personnelFirstName) {
        const QJsonObject worker{
            {u"code"_s, 30 + id}, {u"personFirstName"_s, *personnelFirstName}, {u"personName"_s, u"رضایی"_s}};
        const QJsonObject personnel{
            {u"code"_s, 40 + id}, {u"personnelIndex"_s, 1}, {u"personnelType"_s, 1}, {u"person"_s, worker}};
        role.insert(u"orgChartPoints"_s,
                    QJsonArray{QJsonObject{{u"idenCode"_s, 50 + id}, {u"personnel"_s, personnel}}});
    } else {
        role.insert(u"orgChartPoints"_s, QJsonArray{});
    }
    return role;
}

// Wraps the roles in the success/message/list envelope.
QByteArray roles(const QList<QJsonObject>& list) {
    QJsonArray array;
    for (const QJsonObject& r : list) array.append(r);
    return QJsonDocument(QJsonObject{{u"success"_s, true}, {u"message"_s, u""_s}, {u"list"_s, array}})
        .toJson();
}

QByteArray permissions(const QStringList& names) {
    QJsonArray permissionNames;
    int id = 1;
    // Permission idenCodes run 1, 2, 3… in the order of names.
    for (const QString& name : names)
        permissionNames.append(QJsonObject{{u"idenCode"_s, id++}, {u"permName"_s, name}});
    // All names go under one level whose idenCode is 1.
    const QJsonObject level{
        {u"idenCode"_s, 1}, {u"name"_s, u"همه"_s}, {u"permissionNames"_s, permissionNames}};
    return QJsonDocument(
               QJsonObject{{u"success"_s, true}, {u"message"_s, u""_s}, {u"list"_s, QJsonArray{level}}})
        .toJson();
}

// Eleven permission names.
QByteArray allPermissions() {
    return permissions({u"dashboard.show"_s, u"material.read"_s, u"service.read"_s, u"sales_invoice.read"_s,
                        u"accounting_voucher.read"_s, u"accounting_code.read"_s,
                        u"accounting_code_group.read"_s, u"accounting_fiscal_year.read"_s,
                        u"accounting_balance.show"_s, u"accounting_profit_and_loss.show"_s,
                        u"brows_accounts.show"_s});
}

}  // namespace shell_json
