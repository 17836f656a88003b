#include "services/keychain_secure_store.h"

#include <qt6keychain/keychain.h>

#include <QCoroSignal>

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void raise(const QKeychain::Job& job) {
    switch (job.error()) {
        case QKeychain::NoBackendAvailable:
        case QKeychain::NotImplemented:
            throw SecureStoreError(QStringLiteral(
                "انبار امن رمزهای سیستم در دسترس نیست؛ رمزها و نشانه‌های ورود نگهداری نمی‌شوند."));
        case QKeychain::AccessDenied:
        case QKeychain::AccessDeniedByUser:
            throw SecureStoreError(u"دسترسی به انبار امن رمزهای سیستم داده نشد."_s);
        default:
            throw SecureStoreError(u"خطای انبار امن رمزها: "_s + job.errorString());
    }
}

// Runs a job to its end on the event loop.
template <typename JobT>
QCoro::Task<> run(JobT& job) {
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
}

}  // namespace

KeychainSecureStore::KeychainSecureStore(QString service) : service_(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key) {
    QKeychain::ReadPasswordJob job(service_);
    job.setKey(key);
    co_await run(job);
    if (job.error() == QKeychain::EntryNotFound) co_return std::nullopt;
    if (job.error() != QKeychain::NoError) raise(job);
    co_return job.textData();
}

QCoro::Task<> KeychainSecureStore::write(QString key, QString value) {
    QKeychain::WritePasswordJob job(service_);
    job.setKey(key);
    job.setTextData(value);
    co_await run(job);
    if (job.error() != QKeychain::NoError) raise(job);
}

QCoro::Task<> KeychainSecureStore::remove(QString key) {
    QKeychain::DeletePasswordJob job(service_);
    job.setKey(key);
    co_await run(job);
    if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound) raise(job);
}
