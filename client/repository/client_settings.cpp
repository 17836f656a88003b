#include "repository/client_settings.h"

#include <QDir>
#include <QFile>
#include <QSettings>

namespace client_settings {

namespace {
QString setting(const QString& key, const char* environmentVariable) {
    const QString configured = QSettings().value(key).toString().trimmed();
    if (!configured.isEmpty()) return configured;
    return qEnvironmentVariable(environmentVariable).trimmed();
}
}  // namespace

QUrl baseUrl() {
    const QString configured = setting(baseUrlKey, "KEZ_BASE_URL");
    return QUrl(configured.isEmpty() ? defaultBaseUrl : configured);
}

QList<QSslCertificate> extraCaCertificates() {
    QList<QSslCertificate> certificates;
    const QString paths = setting(caCertificatesKey, "KEZ_CA_CERTIFICATES");
    for (const QString& path : paths.split(QDir::listSeparator(), Qt::SkipEmptyParts)) {
        QFile file(path.trimmed());
        if (!file.open(QIODevice::ReadOnly)) continue;
        certificates += QSslCertificate::fromDevice(&file, QSsl::Pem);
    }
    return certificates;
}

}  // namespace client_settings
