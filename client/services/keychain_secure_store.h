#pragma once

#include "services/secure_store.h"

// The platform's own encrypted store (Windows credential store, Secret Service
// on Linux) through QtKeychain. It never falls back to a plain file: when no
// backend answers, every operation fails with a clear text.
class KeychainSecureStore : public SecureStore {
public:
    explicit KeychainSecureStore(QString service = QStringLiteral("kez_acc"));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QString service_;
};
