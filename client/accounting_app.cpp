/*
 * Builds the client's root object. The constructor makes every bookkeeping repository over one
 * ApiClient, either the one given or the shared one, and then registers the factories of the
 * app-wide state holders; none of those holders is built until it is first asked for. run then
 * builds the navigator over the route table and the unknown-route page, and opens the initial
 * route.
 */
#include "accounting_app.h"

#include "app_routes.h"
#include "repository/api_client.h"

AccountingApp::AccountingApp(std::shared_ptr<AuthRepository> authRepository,
                             std::shared_ptr<SessionRepository> sessionRepository, QObject* parent,
                             std::shared_ptr<ApiClient> api)
    : QObject(parent),
      authRepository_(std::move(authRepository)),
      sessionRepository_(std::move(sessionRepository)) {
    // With no client given, every repository below uses the shared one.
    if (!api) api = ApiClient::sharedPointer();
    searchData_ = std::make_shared<SearchData>(api);
    accountGroupRepository_ = std::make_shared<AccountGroupRepository>(api);
    fiscalYearRepository_ = std::make_shared<FiscalYearRepository>(api);
    accountApi_ = std::make_shared<AccountApi>(api);
    materialRepository_ = std::make_shared<MaterialRepository>(api);
    invoiceRepository_ = std::make_shared<InvoiceRepository>(api);
    voucherReportRepository_ = std::make_shared<VoucherReportRepository>(api);
    accountingVoucherRepository_ = std::make_shared<AccountingVoucherRepository>(api);
    accountReviewRepository_ = std::make_shared<AccountReviewRepository>(api);
    monthReportRepository_ = std::make_shared<MonthReportRepository>(api);
    bookClosingRepository_ = std::make_shared<BookClosingRepository>(api);
    auditTrailRepository_ = std::make_shared<AuditTrailRepository>(api);
    dashboardRepository_ = std::make_shared<DashboardRepository>(api);
    // Only factories are registered here; each reads its repository from the app when it first
    // runs.
    registerAppBlocs(*this);
}

AccountingApp::~AccountingApp() = default;

AppNavigator* AccountingApp::run() {
    // The navigator is made without a parent; navigator_ is a QPointer, so it reads null once the
    // navigator is deleted.
    navigator_ = new AppNavigator(appRoutes(*this), unknownRoute(*this));
    navigator_->push(initialRoute);
    return navigator_;
}
