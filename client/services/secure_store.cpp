#include "services/secure_store.h"

using namespace Qt::StringLiterals;

namespace {
std::shared_ptr<SecureStore>& sharedStore() {
    static std::shared_ptr<SecureStore> store;
    return store;
}
}  // namespace

std::shared_ptr<SecureStore> SecureStore::shared() {
    auto& store = sharedStore();
    if (!store) throw SecureStoreError(u"انبار امن رمزها آماده نشده است."_s);
    return store;
}

void SecureStore::setShared(std::shared_ptr<SecureStore> store) {
    sharedStore() = std::move(store);
}

void InMemorySecureStore::check(const QString& key) const {
    if (failAll_ || failing_.contains(key))
        throw SecureStoreError(u"خواندن یا نوشتن در انبار امن رمزها ممکن نشد."_s);
}

QCoro::Task<std::optional<QString>> InMemorySecureStore::read(QString key) {
    check(key);
    auto it = entries_.constFind(key);
    if (it == entries_.constEnd()) co_return std::nullopt;
    co_return *it;
}

QCoro::Task<> InMemorySecureStore::write(QString key, QString value) {
    check(key);
    entries_.insert(key, value);
    co_return;
}

QCoro::Task<> InMemorySecureStore::remove(QString key) {
    check(key);
    entries_.remove(key);
    co_return;
}
