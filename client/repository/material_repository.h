#pragma once

#include <QCoroTask>
#include <QString>
#include <QUrlQuery>
#include <memory>
#include <optional>

#include "datamodel/material_or_service.h"
#include "datamodel/tenant_material.h"
#include "repository/form_reply.h"

class ApiClient;

// What a save of a good or service sends: the material's own keys, then the
// goods or services group it was filed under (none: no group picked).
struct MaterialSaveRequest {
    std::shared_ptr<const MaterialOrService> material;
    std::optional<int> materialGroupCode;

    void writeJson(JsonWriter& out) const;
    friend bool operator==(const MaterialSaveRequest&, const MaterialSaveRequest&) = default;
};

// The answer to a typed code: who holds it.
struct MaterialCheckReply {
    // The server's result codes.
    static constexpr int heldByTenant = 100;  // update
    static constexpr int heldElsewhere = 20;  // insert, adopting it
    static constexpr int unknown = 10;        // insert

    bool succeded = false;
    int result = 0;
    std::shared_ptr<TenantMaterial> obj;
};

// The goods and services calls of the server. Codes travel trimmed and
// percent-encoded as one path segment.
class MaterialRepository {
public:
    using Reply = FormReply<TenantMaterial>;

    explicit MaterialRepository(std::shared_ptr<ApiClient> api);

    // GET "/api/material/create/<tenantID>": a new material to fill in.
    QCoro::Task<Reply> create(int tenantID);
    // POST "/api/material/insert" and ".../update"; the tenant is the one
    // the session chose (the request's tenant header).
    QCoro::Task<Reply> insert(MaterialSaveRequest request);
    QCoro::Task<Reply> update(MaterialSaveRequest request);
    // GET ".../delete/<code>/<tenantID>": the material to show next, or none.
    QCoro::Task<Reply> deleteMaterial(QString code, int tenantID);
    // GET ".../checkexists/<code>/<tenantID>/<pointID>".
    QCoro::Task<MaterialCheckReply> checkExists(QString code, int tenantID, int pointID);
    // GET ".../refresh/<code>/<tenantID>[?materialType=]": "-" asks for the
    // material to show first, of the kind given (1 goods, 2 services).
    QCoro::Task<Reply> refresh(QString code, int tenantID, std::optional<int> materialType = std::nullopt);

    // The path segment of a code: trimmed, percent-encoded; "-" for none.
    static QString codeSegment(const QString& code);

private:
    QCoro::Task<ApiResponse> get(QString encodedPath, QUrlQuery query = {});

    std::shared_ptr<ApiClient> api_;
};
