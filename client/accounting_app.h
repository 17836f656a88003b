/*
 * Declares the client's root object. It holds a shared pointer to each repository, a map from a
 * holder's type to its factory and cached instance, and a guarded pointer to the navigator.
 * registerLazy stores a factory under the holder's type. get builds the holder on its first call
 * and hands that same instance to every later caller; isCreated reports whether this has happened
 * without building anything. The constructor fills the repositories, and factories read them
 * through the app when they run.
 */
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>

#include "app_navigator.h"
#include "repository/account_group_repository.h"
#include "repository/account_repository.h"
#include "repository/account_review_repository.h"
#include "repository/accounting_voucher_repository.h"
#include "repository/audit_trail_repository.h"
#include "repository/auth_repository.h"
#include "repository/book_closing_repository.h"
#include "repository/dashboard_repository.h"
#include "repository/fiscal_year_repository.h"
#include "repository/invoice_repository.h"
#include "repository/material_repository.h"
#include "repository/month_report_repository.h"
#include "repository/search_data.h"
#include "repository/session_repository.h"
#include "repository/voucher_report_repository.h"

// The root of the client: owns the repositories, the registry of app-wide
// state holders and the navigator. It is the composition root: the route
// table hands every screen what it needs through its constructor.
class AccountingApp : public QObject {
    Q_OBJECT
public:
    // The bookkeeping repositories talk through `api`; none: the shared client.
    AccountingApp(std::shared_ptr<AuthRepository> authRepository,
                  std::shared_ptr<SessionRepository> sessionRepository, QObject* parent = nullptr,
                  std::shared_ptr<ApiClient> api = nullptr);
    ~AccountingApp() override;

    // Dereferences the held pointer, so the app must have been given a non-null AuthRepository.
    AuthRepository& authRepository() { return *authRepository_; }
    const std::shared_ptr<SessionRepository>& sessionRepository() const { return sessionRepository_; }
    const std::shared_ptr<SearchData>& searchData() const { return searchData_; }
    const std::shared_ptr<AccountGroupRepository>& accountGroupRepository() const {
        return accountGroupRepository_;
    }
    const std::shared_ptr<AccountApi>& accountApi() const { return accountApi_; }
    const std::shared_ptr<AccountReviewRepository>& accountReviewRepository() const {
        return accountReviewRepository_;
    }
    const std::shared_ptr<FiscalYearRepository>& fiscalYearRepository() const {
        return fiscalYearRepository_;
    }
    const std::shared_ptr<MaterialRepository>& materialRepository() const { return materialRepository_; }
    const std::shared_ptr<InvoiceRepository>& invoiceRepository() const { return invoiceRepository_; }
    const std::shared_ptr<VoucherReportRepository>& voucherReportRepository() const {
        return voucherReportRepository_;
    }
    const std::shared_ptr<MonthReportRepository>& monthReportRepository() const {
        return monthReportRepository_;
    }
    const std::shared_ptr<AuditTrailRepository>& auditTrailRepository() const {
        return auditTrailRepository_;
    }
    const std::shared_ptr<DashboardRepository>& dashboardRepository() const { return dashboardRepository_; }
    const std::shared_ptr<BookClosingRepository>& bookClosingRepository() const {
        return bookClosingRepository_;
    }
    const std::shared_ptr<AccountingVoucherRepository>& accountingVoucherRepository() const {
        return accountingVoucherRepository_;
    }

    // Declares how the app-wide holder of type T is made; it is made on its
    // first lookup and then shared by every screen.
    template <typename T>
    void registerLazy(std::function<std::shared_ptr<T>(AccountingApp&)> factory) {
        // Registering the same type again replaces its entry with one that has no instance,
        // dropping any holder already built. The next get builds a fresh holder, while earlier
        // callers keep the old one.
        registry_[std::type_index(typeid(T))] =
            Entry{[factory = std::move(factory)](AccountingApp& app) -> std::shared_ptr<void> {
                      return factory(app);
                  },
                  nullptr};
    }

    // The shared holder of type T, or null when none is registered.
    template <typename T>
    std::shared_ptr<T> get() {
        // Lookup is by the exact type T: a holder registered under a derived type is not found
        // through its base type.
        const auto entry = registry_.find(std::type_index(typeid(T)));
        if (entry == registry_.end()) return nullptr;
        // A factory that returns null leaves instance empty, so the factory runs again on the next
        // get.
        if (!entry->second.instance) entry->second.instance = entry->second.factory(*this);
        // The entry under typeid(T) was made by registerLazy<T>, so the stored pointer is a T.
        return std::static_pointer_cast<T>(entry->second.instance);
    }

    // Reports whether the holder of type T has been built, without building it; gives false for a
    // type that was never registered.
    template <typename T>
    bool isCreated() const {
        const auto entry = registry_.find(std::type_index(typeid(T)));
        return entry != registry_.end() && entry->second.instance;
    }

    // Builds the navigator over the route table and opens the initial route.
    AppNavigator* run();
    // Null before run, and null again after the navigator is deleted.
    AppNavigator* navigator() const { return navigator_; }

    // Must match a key of the route table; appRoutes inserts "splash page".
    static inline const QString initialRoute = QStringLiteral("splash page");

private:
    // One registry row: the factory and, once built, the shared instance it made.
    struct Entry {
        std::function<std::shared_ptr<void>(AccountingApp&)> factory;
        std::shared_ptr<void> instance;
    };

    std::shared_ptr<AuthRepository> authRepository_;
    std::shared_ptr<SessionRepository> sessionRepository_;
    std::shared_ptr<SearchData> searchData_;
    std::shared_ptr<AccountGroupRepository> accountGroupRepository_;
    std::shared_ptr<FiscalYearRepository> fiscalYearRepository_;
    std::shared_ptr<AccountApi> accountApi_;
    std::shared_ptr<MaterialRepository> materialRepository_;
    std::shared_ptr<InvoiceRepository> invoiceRepository_;
    std::shared_ptr<VoucherReportRepository> voucherReportRepository_;
    std::shared_ptr<AccountingVoucherRepository> accountingVoucherRepository_;
    std::shared_ptr<AccountReviewRepository> accountReviewRepository_;
    std::shared_ptr<MonthReportRepository> monthReportRepository_;
    std::shared_ptr<BookClosingRepository> bookClosingRepository_;
    std::shared_ptr<AuditTrailRepository> auditTrailRepository_;
    std::shared_ptr<DashboardRepository> dashboardRepository_;
    std::unordered_map<std::type_index, Entry> registry_;
    QPointer<AppNavigator> navigator_;
};
