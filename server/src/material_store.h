#pragma once

// Goods and services as stored: the shared catalogue of codes, each tenant's
// own holding of a material, the tenant's groups, measure units and packaging
// patterns, and their JSON forms as the client reads them.

#include <optional>
#include <string>
#include <vector>

#include "http_api.h"

namespace kez::server {

inline constexpr long long kGoods = 1;
inline constexpr long long kServices = 2;

// The fields of a material a save sends and a tenant keeps.
struct MaterialValues {
  std::string code;
  std::string name;
  std::string description;
  std::string technicalSpec;  // the tenant's own; never in the catalogue
  long long measureUnitDefineCode = 0;   // 0: no packaging pattern
  long long companyUnitDefineDetId = 0;  // 0: none
  std::string productName;
  std::string producerName;
  std::string proName;
  std::string scmCode;
  std::string irCode;
  std::string gtItemNumber;
  std::string supplierName;
  long long imageIden = -1;
  long long imageGroupId = -1;
  long long groupCode = 0;  // 0: none (a record not stored yet)
};

// A tenant's holding of a material.
struct Holding {
  MaterialValues values;
  std::string addedAt;  // ISO local date-time
  long long addedPointId = 0;
};

struct MaterialGroup {
  long long code = 0;
  long long parentCode = 0;  // 0: top level
  std::string name;
  std::string description;
  long long materialType = 0;
};

// Copies the standard groups, units and patterns to a new tenant.
void seedStandardMaterials(soci::session& sql, long long tenantId);
// Fills the search columns still NULL (rows the migration copied).
void fillMaterialSearchColumns(soci::session& sql);

std::optional<Holding> readHolding(TenantDb& db, const std::string& code);
// The catalogue entry of a code the tenant does not hold: what identifies the
// good (code, name and the public product codes scmCode, irCode and
// gtItemNumber, as first introduced); nothing of another tenant's holding.
std::optional<MaterialValues> catalogueEntryNotHeld(TenantDb& db, const std::string& code);
// Stores the tenant's holding, adding the code to the catalogue if unknown.
void insertHolding(TenantDb& db, const MaterialValues& values, const std::string& now, long long pointId);
// Writes the tenant's holding; the catalogue entry stays as introduced.
void updateHolding(TenantDb& db, const MaterialValues& values);
void deleteHolding(TenantDb& db, const std::string& code);
// The tenant's material of the kind after `code` in code order, else the
// first of the kind; none when the tenant holds none of it.
std::optional<std::string> nextHolding(TenantDb& db, const std::string& code, long long materialType);
// The tenant's first material by code, of the kind when one is given.
std::optional<std::string> firstHolding(TenantDb& db, std::optional<long long> materialType);

std::optional<MaterialGroup> readMaterialGroup(TenantDb& db, long long code);
bool isPackagingPattern(TenantDb& db, long long idenCode);
// The pattern's detail of the lowest step (then id); 0 when it has none.
long long firstPatternDetail(TenantDb& db, long long defineCode);
bool isPatternDetail(TenantDb& db, long long defineCode, long long detailId);
// The tenant's first packaging pattern; 0 when it has none.
long long firstPackagingPattern(TenantDb& db);
// The caller's chart point on the position it acts in (0: none).
long long callerPointId(TenantDb& db, const Scope& scope);

Json materialJson(TenantDb& db, const MaterialValues& values);
Json tenantMaterialJson(TenantDb& db, const Holding& holding);
// A record to insert: the given values (a new or a catalogue material) with
// the defaults of a new material for the rest.
Json freshTenantMaterialJson(TenantDb& db, long long pointId, MaterialValues values);
Json materialGroupJson(TenantDb& db, const MaterialGroup& group);
Json measureUnitDefineJson(TenantDb& db, long long idenCode);

}  // namespace kez::server
