#include "repository/audit_trail_repository.h"

#include "repository/api_client.h"
#include "repository/form_reply.h"

using namespace Qt::StringLiterals;

AuditTrailRepository::AuditTrailRepository(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

QCoro::Task<AuditTrailPage> AuditTrailRepository::page(AuditTrailParams params) {
    const ApiResponse response = co_await api_->http().post(u"/api/audittrail"_s, params.toJsonText());
    co_return readSucceededObject<AuditTrailPage>(response.body, &readAuditTrailPage);
}
