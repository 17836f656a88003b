#pragma once

#include <QString>
#include <QTemporaryDir>

// A certificate authority and a server certificate for 127.0.0.1 and
// localhost, made with the openssl tool in a folder that lives as long as the
// object.
class TestCertificates {
public:
    TestCertificates();

    bool isValid() const { return valid_; }
    QString caCertificate() const { return dir_.filePath(QStringLiteral("ca.crt")); }
    QString serverCertificate() const { return dir_.filePath(QStringLiteral("server.crt")); }
    QString serverKey() const { return dir_.filePath(QStringLiteral("server.key")); }
    QString error() const { return error_; }

private:
    bool run(const QStringList& arguments);

    QTemporaryDir dir_;
    bool valid_ = false;
    QString error_;
};
