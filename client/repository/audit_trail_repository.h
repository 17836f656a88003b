#pragma once

#include <QCoroTask>
#include <memory>

#include "datamodel/audit_trail.h"

class ApiClient;

// The company's audit trail on the server. Throws on a failure (a refusal,
// no server, a reply that does not read), with a text the user can be shown.
class AuditTrailRepository {
public:
    explicit AuditTrailRepository(std::shared_ptr<ApiClient> api);

    // POST "/api/audittrail": one page, newest first, from params.cursor on.
    QCoro::Task<AuditTrailPage> page(AuditTrailParams params);

private:
    std::shared_ptr<ApiClient> api_;
};
