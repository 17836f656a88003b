#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

// The real kez_server (KEZ_SERVER_BIN) on a free loopback port with its own
// temporary data folder and cheap password hashing, for end-to-end tests.
class KezServerProcess {
public:
    struct Options {
        bool demo = false;
    };

    KezServerProcess();
    explicit KezServerProcess(Options options);
    ~KezServerProcess();

    bool isRunning() const { return !baseUrl_.isEmpty(); }
    QString error() const { return error_; }
    QString baseUrl() const { return baseUrl_; }
    QString caCertificate() const { return caCertificate_; }
    QString demoUser() const { return demoUser_; }
    QString demoPassword() const { return demoPassword_; }
    QString dataFolder() const { return data_.path(); }
    // Everything the server logged so far.
    QByteArray log();

private:
    QTemporaryDir data_;
    QProcess process_;
    QByteArray stderr_;
    QString baseUrl_, caCertificate_, demoUser_, demoPassword_, error_;
};
