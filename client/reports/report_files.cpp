#include "reports/report_files.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include "reports/rtl_page_document.h"

using namespace Qt::StringLiterals;

namespace {
constexpr QFileDevice::Permissions kOwnerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
const QString kPartSuffix = u".part"_s;
}  // namespace

QString ReportFiles::folder() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (base.isEmpty()) throw ReportError(u"the system names no data folder for this user"_s);
    const QString path = base + u"/reports"_s;
    if (!QDir().mkpath(path)) throw ReportError(u"cannot create the folder %1"_s.arg(path));
    if (QFile::permissions(path) != kOwnerOnly && !QFile::setPermissions(path, kOwnerOnly))
        throw ReportError(u"cannot make the folder %1 private"_s.arg(path));
    return path;
}

QString ReportFiles::uniquePath(const QString& folder, const QString& stem, const QString& suffix) {
    const QString base =
        folder + u'/' + stem + u'_' + QDateTime::currentDateTime().toString(u"yyyyMMdd_HHmmss_zzz"_s);
    QString path = base + suffix;
    for (int n = 2; QFileInfo::exists(path) || QFileInfo::exists(path + kPartSuffix); ++n)
        path = base + u'_' + QString::number(n) + suffix;
    return path;
}

void ReportFiles::sweep(const QString& folder) {
    const QDateTime weekAgo = QDateTime::currentDateTime().addDays(-7);
    const QDateTime hourAgo = QDateTime::currentDateTime().addSecs(-3600);
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files);
    for (const QFileInfo& file : files) {
        const bool piece = file.fileName().endsWith(kPartSuffix);
        if (file.lastModified() < (piece ? hourAgo : weekAgo)) QFile::remove(file.filePath());
    }
}

ReportFiles::Opener ReportFiles::systemOpener() {
    return [](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
}
