#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "datamodel/orgchart_position.h"
#include "datamodel/permission_level.h"

class ApiClient;

// The roles and permissions of the signed-in user, and the choices of role,
// book and menu entry kept in the preferences for the next screen and the
// next start.
class SessionRepository {
public:
    explicit SessionRepository(std::shared_ptr<ApiClient> api);

    // GET "/api/auth/pos": the user's roles; a refusal (`success` false) is
    // no roles. A status other than 200 or a malformed reply throws.
    QCoro::Task<QList<std::shared_ptr<OrgChartPosition>>> fetchPositions();
    // GET "/api/auth/perm/<positionID>": the role's permission levels. With
    // refusalIsEmpty a refusal gives none; otherwise the reply must carry its
    // `list`. A status other than 200 or a malformed reply throws.
    QCoro::Task<QList<std::shared_ptr<PermissionLevel>>> fetchPermissions(int positionID,
                                                                          bool refusalIsEmpty);

    // The stored choices (preferences keys "last_menu_index",
    // "last_role_id", "last_fiscal_year_code").
    QString lastMenuKey() const;
    void saveLastMenuKey(const QString& key);
    std::optional<int> lastRoleID() const;
    void saveLastRoleID(int positionID);
    std::optional<int> lastFiscalYearID() const;
    void saveLastFiscalYearID(int fiscalYearID);

    // The tenant and book that every later request names.
    void setScope(std::optional<int> tenantID, std::optional<int> fiscalYearID);

    static inline const QString lastMenuKeyName = QStringLiteral("last_menu_index");
    static inline const QString lastRoleKeyName = QStringLiteral("last_role_id");
    static inline const QString lastBookKeyName = QStringLiteral("last_fiscal_year_code");

private:
    std::shared_ptr<ApiClient> api_;
};
