#pragma once

// The JSON forms of the organisation records, their fiscal years and
// permission levels, as the client reads them: every key of a record present
// (null where there is no value), integers as JSON integers, dates as ISO-8601
// local date-time text.

#include <soci/soci.h>

#include "http_api.h"

namespace kez::server {

// The positions the person holds, each with the nesting the client walks:
// department → person → tenant → accountingFiscalYears, and the person's own
// orgChartPoints → personnel → person.
Json positionsJson(soci::session& sql, long long personCode);
// The permission levels granted to a position, with their permission names.
Json permissionLevelsJson(soci::session& sql, long long positionId);

Json fiscalYearJson(long long id, long long tenantId, const std::string& name, const std::string& description,
                    const Json& startDate, const Json& endDate);

}  // namespace kez::server
