#pragma once

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>

// A failure of the platform's secure store. Its text is shown to the user.
class SecureStoreError : public std::runtime_error {
public:
    explicit SecureStoreError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

// The encrypted per-user key-value store that holds tokens and the remembered
// password. Every operation is asynchronous and reports failures by throwing
// SecureStoreError.
class SecureStore {
public:
    virtual ~SecureStore() = default;

    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    // Removing a key that is not there is not a failure.
    virtual QCoro::Task<> remove(QString key) = 0;

    // The one store every service of the process is bound to.
    static std::shared_ptr<SecureStore> shared();
    static void setShared(std::shared_ptr<SecureStore> store);
};

// Keeps secrets in memory only; stands in for the platform store in tests.
// A key listed by failOn() makes every operation on it fail.
class InMemorySecureStore : public SecureStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    void failOn(const QString& key) { failing_.insert(key, true); }
    void failAll(bool fail) { failAll_ = fail; }
    const QHash<QString, QString>& entries() const { return entries_; }

private:
    void check(const QString& key) const;

    QHash<QString, QString> entries_;
    QHash<QString, bool> failing_;
    bool failAll_ = false;
};
