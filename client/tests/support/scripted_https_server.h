#pragma once

#include <QString>
#include <atomic>
#include <memory>
#include <thread>

namespace httplib {
class SSLServer;
}

// An HTTPS server on a free loopback port whose routes a test scripts with
// cpp-httplib handlers. Handlers run on the server's own threads.
class ScriptedHttpsServer {
public:
    ScriptedHttpsServer(const QString& certificate, const QString& key);
    ~ScriptedHttpsServer();

    httplib::SSLServer& routes() { return *server_; }
    // Binds and starts serving; returns false when no port could be bound.
    bool start();
    int port() const { return port_; }
    QString baseUrl() const { return QStringLiteral("https://127.0.0.1:%1").arg(port_); }

private:
    std::unique_ptr<httplib::SSLServer> server_;
    std::thread thread_;
    int port_ = 0;
};
