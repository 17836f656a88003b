#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

// Where the client finds its server. The configuration file wins over the
// environment, which wins over the built-in default.
namespace client_settings {

inline const QString baseUrlKey = QStringLiteral("server/baseUrl");
inline const QString caCertificatesKey = QStringLiteral("tls/caCertificates");
inline const QString defaultBaseUrl = QStringLiteral("https://127.0.0.1:7293");

QUrl baseUrl();
// Extra certificate authorities to trust besides the system's, read from the
// PEM files the setting names (several paths separated by the platform's list
// separator). A named file that cannot be read is skipped.
QList<QSslCertificate> extraCaCertificates();

}  // namespace client_settings
