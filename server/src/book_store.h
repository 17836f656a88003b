#pragma once

// Account groups and fiscal years as stored, read and written through the
// tenant-bound handle, and their JSON forms as the client reads them. Every
// write keeps the record's normalised search column.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "http_api.h"

namespace kez::server {

class Database;

// The entity types a group may have: balance sheet (11 current assets, 12
// non-current assets, 13 accumulated depreciation, 15 current liabilities,
// 16 non-current liabilities, 17 equity), memorandum (21, 22 its counter
// side), profit and loss (31 income, 32 expense).
bool isEntityType(long long value);

struct AccountGroup {
  long long code = 0;
  std::string name;
  long long entityType = 0;
  std::string description;
};
Json accountGroupJson(long long tenantId, const AccountGroup& group);
std::optional<AccountGroup> readAccountGroup(TenantDb& db, long long code);
// The group shown first: the lowest code.
std::optional<long long> firstAccountGroup(TenantDb& db);
long long insertAccountGroup(TenantDb& db, const AccountGroup& group);
void updateAccountGroup(TenantDb& db, const AccountGroup& group);
void deleteAccountGroup(TenantDb& db, long long code);

struct FiscalYear {
  long long id = 0;
  std::string name;
  std::string description;
  std::optional<std::string> start;  // ISO local date-time with milliseconds
  std::optional<std::string> end;
  // Vouchers dated on or before this day ("YYYY-MM-DD") are locked.
  std::optional<std::string> lockDate;
  // Closed by a year-end closing (which also locked it to its end).
  bool closed = false;
};
Json fiscalYearRecordJson(long long tenantId, const FiscalYear& year);
std::optional<FiscalYear> readFiscalYear(TenantDb& db, long long id);
// The year shown first: the lowest id.
std::optional<long long> firstFiscalYear(TenantDb& db);
std::vector<FiscalYear> tenantFiscalYears(TenantDb& db);
long long insertFiscalYear(TenantDb& db, const FiscalYear& year);
// Writes the name, description and dates; the lock stays.
void updateFiscalYear(TenantDb& db, const FiscalYear& year);
void setFiscalYearLock(TenantDb& db, long long id, const std::optional<std::string>& lockDate);
void deleteFiscalYear(TenantDb& db, long long id);

// The Jalali year `unixSeconds` falls in (local time): from 1 Farvardin
// 00:00:00 to the last day of Esfand 23:59:59, named "سال مالی <year>".
FiscalYear jalaliYearTemplate(std::int64_t unixSeconds);

// Fills the search columns still NULL (rows written before the column existed).
void fillSearchColumns(Database& database);

}  // namespace kez::server
