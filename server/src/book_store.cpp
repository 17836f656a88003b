/*
 * Reads and writes each tenant's account groups and fiscal years through TenantDb, so every
 * statement binds :tenant. Each insert and update rebuilds search_text from the record's name and
 * description with searchColumn. A fiscal year's closed flag is not a column: readFiscalYear
 * derives it from rows in book_closings. The lock date is written only by setFiscalYearLock, so
 * updateFiscalYear leaves it alone. jalaliYearTemplate builds an unsaved default year, and
 * fillSearchColumns backfills NULL search columns across all tenants on a plain session.
 */
#include "book_store.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>

#include "database.h"
#include "jalali.h"
#include "material_store.h"
#include "messages.h"
#include "search_text.h"

namespace kez::server {

bool isEntityType(long long value) {
  // A value is valid only if it appears exactly in this list of ten codes.
  static constexpr std::array<long long, 10> kTypes = {11, 12, 13, 15, 16, 17, 21, 22, 31, 32};
  return std::find(kTypes.begin(), kTypes.end(), value) != kTypes.end();
}

Json accountGroupJson(long long tenantId, const AccountGroup& group) {
  Json record = Json::object();
  record["code"] = group.code;
  record["tenantID"] = tenantId;
  record["accountGroupName"] = group.name;
  record["entityType"] = group.entityType;
  record["description"] = group.description;
  // accountingCodes is always sent as null.
  record["accountingCodes"] = nullptr;
  return record;
}

std::optional<AccountGroup> readAccountGroup(TenantDb& db, long long code) {
  AccountGroup group;
  group.code = code;
  db.once("SELECT account_group_name, entity_type, description FROM accounting_code_groups "
          "WHERE tenant_id = :tenant AND code = :code"),
      soci::into(group.name), soci::into(group.entityType), soci::into(group.description), soci::use(code, "code");
  // No row for this code within the handle's tenant gives none.
  if (!db.gotData()) return std::nullopt;
  return group;
}

namespace {

// The lowest id of the tenant's rows of a table, if it has any.
std::optional<long long> lowestId(TenantDb& db, const std::string& table, const std::string& idColumn) {
  long long id = 0;
  // MIN over no rows still returns one row holding NULL. So it is the indicator, not gotData
  // alone, that reveals a tenant with no rows.
  soci::indicator ind = soci::i_null;
  // The table and column names are joined into the SQL text. Callers in this file pass fixed
  // names.
  db.once("SELECT MIN(" + idColumn + ") FROM " + table + " WHERE tenant_id = :tenant"), soci::into(id, ind);
  if (!db.gotData() || ind != soci::i_ok) return std::nullopt;
  return id;
}

}  // namespace

std::optional<long long> firstAccountGroup(TenantDb& db) { return lowestId(db, "accounting_code_groups", "code"); }

long long insertAccountGroup(TenantDb& db, const AccountGroup& group) {
  const auto search = searchColumn({group.name, group.description});
  long long code = 0;
  // The new code comes back from RETURNING in the same statement.
  db.once("INSERT INTO accounting_code_groups (tenant_id, account_group_name, entity_type, description, search_text) "
          "VALUES (:tenant, :name, :type, :description, :search) RETURNING code"),
      soci::into(code), soci::use(group.name, "name"), soci::use(group.entityType, "type"),
      soci::use(group.description, "description"), soci::use(search, "search");
  return code;
}

void updateAccountGroup(TenantDb& db, const AccountGroup& group) {
  const auto search = searchColumn({group.name, group.description});
  db.once("UPDATE accounting_code_groups SET account_group_name = :name, entity_type = :type, "
          "description = :description, search_text = :search WHERE tenant_id = :tenant AND code = :code"),
      soci::use(group.name, "name"), soci::use(group.entityType, "type"), soci::use(group.description, "description"),
      soci::use(search, "search"), soci::use(group.code, "code");
}

void deleteAccountGroup(TenantDb& db, long long code) {
  db.once("DELETE FROM accounting_code_groups WHERE tenant_id = :tenant AND code = :code"), soci::use(code, "code");
}

Json fiscalYearRecordJson(long long tenantId, const FiscalYear& year) {
  Json record = Json::object();
  record["fiscalYearID"] = year.id;
  record["tenantID"] = tenantId;
  record["name"] = year.name;
  record["description"] = year.description;
  // Absent dates and lock are sent as JSON null, not as empty strings.
  record["startDate"] = year.start ? Json(*year.start) : Json(nullptr);
  record["endDate"] = year.end ? Json(*year.end) : Json(nullptr);
  record["lockDate"] = year.lockDate ? Json(*year.lockDate) : Json(nullptr);
  record["closed"] = year.closed;
  return record;
}

std::optional<FiscalYear> readFiscalYear(TenantDb& db, long long id) {
  FiscalYear year;
  year.id = id;
  std::string start, end, lock;
  soci::indicator startInd = soci::i_null, endInd = soci::i_null, lockInd = soci::i_null;
  db.once("SELECT name, description, start_date, end_date, lock_date FROM accounting_fiscal_years "
          "WHERE tenant_id = :tenant AND fiscal_year_id = :id"),
      soci::into(year.name), soci::into(year.description), soci::into(start, startInd), soci::into(end, endInd),
      soci::into(lock, lockInd), soci::use(id, "id");
  // A year outside this tenant reads as missing before any further query runs.
  if (!db.gotData()) return std::nullopt;
  if (startInd == soci::i_ok) year.start = start;
  if (endInd == soci::i_ok) year.end = end;
  if (lockInd == soci::i_ok) year.lockDate = lock;
  // Any closing row at all marks the year closed.
  int closings = 0;
  db.once("SELECT COUNT(*) FROM book_closings WHERE tenant_id = :tenant AND fiscal_year_id = :id"),
      soci::into(closings), soci::use(id, "id");
  year.closed = closings > 0;
  return year;
}

std::optional<long long> firstFiscalYear(TenantDb& db) {
  return lowestId(db, "accounting_fiscal_years", "fiscal_year_id");
}

std::vector<FiscalYear> tenantFiscalYears(TenantDb& db) {
  // Every id is gathered before any readFiscalYear call, so the per-year queries run only after
  // this statement has finished fetching. A year that vanishes in between is skipped.
  std::vector<long long> ids;
  long long id = 0;
  soci::statement st = (db.prepare("SELECT fiscal_year_id FROM accounting_fiscal_years WHERE tenant_id = :tenant "
                                   "ORDER BY fiscal_year_id"),
                        soci::into(id));
  st.execute();
  while (st.fetch()) ids.push_back(id);
  std::vector<FiscalYear> out;
  for (long long each : ids) {
    if (auto year = readFiscalYear(db, each)) out.push_back(std::move(*year));
  }
  return out;
}

long long insertFiscalYear(TenantDb& db, const FiscalYear& year) {
  const auto search = searchColumn({year.name, year.description});
  // An absent date is sent as an empty string with an i_null indicator, which stores NULL.
  const std::string start = year.start.value_or(""), end = year.end.value_or("");
  soci::indicator startInd = year.start ? soci::i_ok : soci::i_null;
  soci::indicator endInd = year.end ? soci::i_ok : soci::i_null;
  long long id = 0;
  db.once("INSERT INTO accounting_fiscal_years (tenant_id, name, description, start_date, end_date, search_text) "
          "VALUES (:tenant, :name, :description, :start, :end, :search) RETURNING fiscal_year_id"),
      soci::into(id), soci::use(year.name, "name"), soci::use(year.description, "description"),
      soci::use(start, startInd, "start"), soci::use(end, endInd, "end"), soci::use(search, "search");
  return id;
}

void updateFiscalYear(TenantDb& db, const FiscalYear& year) {
  const auto search = searchColumn({year.name, year.description});
  const std::string start = year.start.value_or(""), end = year.end.value_or("");
  soci::indicator startInd = year.start ? soci::i_ok : soci::i_null;
  soci::indicator endInd = year.end ? soci::i_ok : soci::i_null;
  db.once("UPDATE accounting_fiscal_years SET name = :name, description = :description, start_date = :start, "
          "end_date = :end, search_text = :search WHERE tenant_id = :tenant AND fiscal_year_id = :id"),
      soci::use(year.name, "name"), soci::use(year.description, "description"), soci::use(start, startInd, "start"),
      soci::use(end, endInd, "end"), soci::use(search, "search"), soci::use(year.id, "id");
}

// Passing none clears the lock (NULL); any other value replaces it.
void setFiscalYearLock(TenantDb& db, long long id, const std::optional<std::string>& lockDate) {
  const std::string lock = lockDate.value_or("");
  soci::indicator lockInd = lockDate ? soci::i_ok : soci::i_null;
  db.once("UPDATE accounting_fiscal_years SET lock_date = :lock WHERE tenant_id = :tenant AND fiscal_year_id = :id"),
      soci::use(lock, lockInd, "lock"), soci::use(id, "id");
}

void deleteFiscalYear(TenantDb& db, long long id) {
  db.once("DELETE FROM accounting_fiscal_years WHERE tenant_id = :tenant AND fiscal_year_id = :id"),
      soci::use(id, "id");
}

namespace {

std::string isoDate(const CivilDate& date, const char* time) {
  char text[40];
  // Years are zero-padded to four digits and months and days to two, then "T" and the given time
  // are appended.
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%s", date.year, date.month, date.day, time);
  return text;
}

}  // namespace

// The Jalali year comes from the local calendar day of unixSeconds. The year starts at that year's
// nowruz at midnight and ends at 23:59:59 on the day before the next year's nowruz.
FiscalYear jalaliYearTemplate(std::int64_t unixSeconds) {
  const std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm local{};
  localtime_r(&t, &local);
  const int jy = jalaliYearOf({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday});
  FiscalYear year;
  year.name = std::string(msg::kFiscalYearTemplatePrefix) + std::to_string(jy);
  year.start = isoDate(nowruz(jy), "00:00:00.000");
  year.end = isoDate(dayBefore(nowruz(jy + 1)), "23:59:59.000");
  return year;
}

namespace {

// One table's NULL search columns, from the given text columns.
void fillTable(soci::session& sql, const std::string& table, const std::string& idColumn, const std::string& first,
               const std::string& second) {
  // Rows are read in full before any update, so no UPDATE runs while the SELECT is still fetching.
  // A NULL text column counts as empty.
  std::vector<std::pair<long long, std::string>> rows;
  long long id = 0;
  std::string a, b;
  soci::indicator aInd = soci::i_null, bInd = soci::i_null;
  soci::statement st = (sql.prepare << "SELECT " + idColumn + ", " + first + ", " + second + " FROM " + table +
                                           " WHERE search_text IS NULL",
                        soci::into(id), soci::into(a, aInd), soci::into(b, bInd));
  st.execute();
  while (st.fetch()) {
    rows.emplace_back(id, searchColumn({aInd == soci::i_ok ? a : "", bInd == soci::i_ok ? b : ""}));
  }
  for (const auto& [rowId, text] : rows) {
    // Has no tenant filter: every tenant's rows with a NULL search column are filled.
    sql << "UPDATE " + table + " SET search_text = :s WHERE " + idColumn + " = :i", soci::use(text),
        soci::use(rowId);
  }
}

}  // namespace

void fillSearchColumns(Database& database) {
  soci::session sql(database.pool());
  // All three tables are filled under one write transaction, committed only after the last fill
  // returns.
  Transaction tx(database, sql, Mode::Write);
  fillTable(sql, "accounting_code_groups", "code", "account_group_name", "description");
  fillTable(sql, "accounting_fiscal_years", "fiscal_year_id", "name", "description");
  fillMaterialSearchColumns(sql);
  tx.commit();
}

}  // namespace kez::server
