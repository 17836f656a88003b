#include "kez_server_process.h"

#include <QDeadlineTimer>
#include <QFile>

KezServerProcess::KezServerProcess() : KezServerProcess(Options{}) {}

KezServerProcess::KezServerProcess(Options options) {
    const QString program = qEnvironmentVariable("KEZ_SERVER_BIN");
    if (program.isEmpty() || !data_.isValid()) {
        error_ = QStringLiteral("KEZ_SERVER_BIN is not set");
        return;
    }
    QFile settings(data_.filePath(QStringLiteral("settings.json")));
    if (settings.open(QIODevice::WriteOnly))
        settings.write(R"({"argon2OpsLimit":1,"argon2MemLimitBytes":8192})");
    settings.close();

    QStringList arguments{QStringLiteral("--data"), data_.path(), QStringLiteral("--listen"),
                          QStringLiteral("127.0.0.1:0")};
    if (options.demo) arguments << QStringLiteral("--demo");
    process_.start(program, arguments);
    if (!process_.waitForStarted(10000)) {
        error_ = process_.errorString();
        return;
    }
    QByteArray pending;
    const QDeadlineTimer deadline(60000);
    while (baseUrl_.isEmpty() && !deadline.hasExpired()) {
        if (!process_.canReadLine() && !process_.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            break;
        while (process_.canReadLine()) {
            const QString line = QString::fromUtf8(process_.readLine()).trimmed();
            const auto value = [&](const char* key) { return line.mid(int(qstrlen(key))).trimmed(); };
            if (line.startsWith(u"ca:"))
                caCertificate_ = value("ca:");
            else if (line.startsWith(u"user:"))
                demoUser_ = value("user:");
            else if (line.startsWith(u"password:"))
                demoPassword_ = value("password:");
            else if (line.startsWith(u"listening:"))
                baseUrl_ = value("listening:");
        }
    }
    if (baseUrl_.isEmpty())
        error_ =
            QStringLiteral("kez_server did not start: ") + QString::fromUtf8(process_.readAllStandardError());
}

QByteArray KezServerProcess::log() {
    stderr_ += process_.readAllStandardError();
    return stderr_;
}

KezServerProcess::~KezServerProcess() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (!process_.waitForFinished(10000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}
