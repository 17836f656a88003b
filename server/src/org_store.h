#pragma once

// The organisation in the database: persons, tenants with their department,
// position, personnel and chart point, permission levels, fiscal years, and
// the questions every request asks of them.

#include <cstdint>
#include <optional>
#include <set>
#include <vector>
#include <soci/soci.h>
#include <string>

namespace kez::server {

// ISO-8601 local date-time without a zone, milliseconds included.
std::string isoLocal(std::int64_t unixSeconds);

inline constexpr int kRealPerson = 1;
inline constexpr int kLegalPerson = 2;

struct NewPerson {
  int personTypeCode = kRealPerson;
  std::string firstName;
  std::string name;
  std::string phone;
  std::optional<bool> male;
  bool fromSignup = false;
};
long long insertPerson(soci::session& sql, const NewPerson& person, const std::string& createdAt);

struct NewTenant {
  bool legal = true;
  std::string title;  // organisation title, or a real person's first name
  std::string name;   // the person's name, or a real person's last name
  std::string phone;
  bool male = true;
};

struct CreatedTenant {
  long long tenantId = 0;
  long long ownerPerson = 0;
  long long departmentCode = 0;
  long long positionId = 0;
  long long personnelCode = 0;
  long long pointId = 0;
  long long levelId = 0;
};

// Creates the tenant and its owner person (or makes the registrant the owner),
// a department, a work shift, a position, the registrant's personnel record and
// the chart point placing it on the position, and a permission level granting
// every known permission name to that position.
CreatedTenant createTenant(soci::session& sql, long long registrantPerson, bool registrantIsOwner,
                           const NewTenant& tenant, const std::string& now);

long long createFiscalYear(soci::session& sql, long long tenantId, const std::string& name,
                           const std::string& startDate, const std::string& endDate);

// What the user may do in the tenant: the positions held there through an
// active personnel record on a chart point that has not ended by `now` (ISO
// local date-time), smallest first, and the permission names they grant.
struct TenantRights {
  std::vector<long long> positions;
  std::set<std::string> permissions;
};
TenantRights rightsIn(soci::session& sql, long long userId, long long tenantId, const std::string& now);
// The tenants where the user holds such a position.
std::vector<long long> activeTenants(soci::session& sql, long long userId, const std::string& now);
bool personHoldsPosition(soci::session& sql, long long personCode, long long positionId);

}  // namespace kez::server
