#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <memory>
#include <mutex>

#include "accounting_app.h"
#include "screens/shell_services.h"
#include "scripted_https_server.h"
#include "services/secure_store.h"
#include "test_certificates.h"
#include "test_environment.h"

// The client's root over isolated stores, talking to a scripted HTTPS server
// (or to a real server once pointClientAt is called).
class ShellFixture {
public:
    // store: the secure store the client uses (a fresh in-memory one when none).
    explicit ShellFixture(std::shared_ptr<InMemorySecureStore> store = nullptr);
    ~ShellFixture();

    struct Reply {
        int status = 200;
        QByteArray body;
    };
    // "GET /api/auth/pos" -> reply; set before start(), changeable after.
    void setReply(const QString& route, Reply reply);
    bool start();
    // Points the client at another server.
    static void pointClientAt(const QString& baseUrl, const QString& caCertificate);

    // The requests the server got, "METHOD /path" with their bodies, in order.
    QList<QPair<QString, QByteArray>> requests();
    int count(const QString& route);
    // The headers of the last request to the route, names in lower case.
    QHash<QString, QString> lastHeaders(const QString& route);
    // What the route table hands a signed-in screen.
    ShellServices services();

    // A stored sign-in, as a previous run leaves it.
    void storeSignIn(const QByteArray& profileJson);

    // Ends the client and starts it again over the same preferences and
    // secure store, as the next run of the program would.
    void restart();

    AccountingApp& app() { return *app_; }
    InMemorySecureStore& store() { return *store_; }

private:
    std::unique_ptr<TestEnvironment> environment_;
    std::shared_ptr<InMemorySecureStore> store_;
    std::unique_ptr<TestCertificates> certificates_;
    std::unique_ptr<ScriptedHttpsServer> server_;
    std::unique_ptr<AccountingApp> app_;
    std::mutex mutex_;
    QHash<QString, Reply> replies_;
    QList<QPair<QString, QByteArray>> requests_;
    QHash<QString, QHash<QString, QString>> lastHeaders_;
};

// Records as kez_server writes them.
namespace shell_json {
QJsonObject book(int id, const QString& name);
// A role of a tenant with these books (none: the tenant has no list), placed
// on a person, with `personnelName` on its first chart point (none: no point).
QJsonObject role(int id, const QString& name, std::optional<QList<QJsonObject>> books,
                 std::optional<QString> personnelFirstName = std::nullopt);
QByteArray roles(const QList<QJsonObject>& list);
QByteArray permissions(const QStringList& names);
QByteArray allPermissions();
inline const QByteArray profile =
    R"({"userID":7,"fullName":"علی رضایی","email":"","avatarUrl":null,"usersSex":true,"position":""})";
}  // namespace shell_json
