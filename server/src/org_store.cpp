#include "org_store.h"

#include <ctime>
#include <stdexcept>

#include "database.h"
#include "material_store.h"
#include "search_text.h"


namespace kez::server {

namespace {

// Persian texts of the records a new tenant starts with.
// Named strings, not temporaries: SOCI binds by reference.
const std::string kShiftName = "شیفت اصلی";
const std::string kDepartmentName = "دفتر مرکزی";
const std::string kPositionName = "مدیر";
const std::string kLevelName = "دسترسی کامل";
const std::string kLevelDescription = "همه دسترسی‌های برنامه";

}  // namespace

std::string isoLocal(std::int64_t unixSeconds) {
  const std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm local{};
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000", &local);
  return text;
}

long long insertPerson(soci::session& sql, const NewPerson& person, const std::string& createdAt) {
  int sex = person.male.value_or(false) ? 1 : 0;
  soci::indicator sexInd = person.male ? soci::i_ok : soci::i_null;
  int fromSignup = person.fromSignup ? 1 : 0;
  long long code = 0;
  sql << "INSERT INTO persons (person_type_code, first_name, name, sex, phone_number, from_signup, created_at) "
         "VALUES (:t, :f, :n, :s, :p, :fs, :c) RETURNING code",
      soci::into(code), soci::use(person.personTypeCode), soci::use(person.firstName), soci::use(person.name), soci::use(sex, sexInd),
      soci::use(person.phone), soci::use(fromSignup), soci::use(createdAt);
  return code;
}

CreatedTenant createTenant(soci::session& sql, long long registrantPerson, bool registrantIsOwner,
                           const NewTenant& tenant, const std::string& now) {
  CreatedTenant out;
  const std::string tenantName =
      tenant.legal || tenant.name.empty() ? tenant.title : tenant.title + " " + tenant.name;
  int legal = tenant.legal ? 1 : 0;
  sql << "INSERT INTO tenants (name, start_date_time, is_legal, created_at) VALUES (:n, :s, :l, :c) RETURNING tenant_id",
      soci::into(out.tenantId), soci::use(tenantName), soci::use(now), soci::use(legal), soci::use(now);

  if (registrantIsOwner) {
    out.ownerPerson = registrantPerson;
  } else {
    NewPerson owner;
    owner.personTypeCode = tenant.legal ? kLegalPerson : kRealPerson;
    owner.firstName = tenant.title;
    owner.name = tenant.name;
    owner.phone = tenant.phone;
    if (!tenant.legal) owner.male = tenant.male;
    out.ownerPerson = insertPerson(sql, owner, now);
  }
  sql << "UPDATE persons SET tenant_id = :t WHERE code IN (:a, :b)", soci::use(out.tenantId),
      soci::use(out.ownerPerson), soci::use(registrantPerson);
  sql << "UPDATE tenants SET owner_person = :p WHERE tenant_id = :t", soci::use(out.ownerPerson),
      soci::use(out.tenantId);

  long long shift = 0;
  sql << "INSERT INTO work_shifts (tenant_id, shift_name, start_time, end_time) VALUES (:t, :n, '08:00:00', '16:00:00') "
         "RETURNING code",
      soci::into(shift), soci::use(out.tenantId), soci::use(kShiftName);

  sql << "INSERT INTO departments (tenant_id, person_code, title, name) VALUES (:t, :p, :ti, :n) RETURNING code",
      soci::into(out.departmentCode), soci::use(out.tenantId), soci::use(out.ownerPerson), soci::use(tenantName),
      soci::use(kDepartmentName);

  sql << "INSERT INTO org_chart_positions (department_code, work_shift_code, position_name, is_shift_boss) "
         "VALUES (:d, :w, :n, 1) RETURNING position_id",
      soci::into(out.positionId), soci::use(out.departmentCode), soci::use(shift), soci::use(kPositionName);

  sql << "INSERT INTO personnel (person_code, tenant_id, personnel_index, personnel_type) VALUES (:p, :t, 1, 1) "
         "RETURNING code",
      soci::into(out.personnelCode), soci::use(registrantPerson), soci::use(out.tenantId);

  sql << "INSERT INTO org_chart_points (position_id, personnel_code, start_date, is_substitute) "
         "VALUES (:p, :pe, :s, 0) RETURNING iden_code",
      soci::into(out.pointId), soci::use(out.positionId), soci::use(out.personnelCode), soci::use(now);

  sql << "INSERT INTO permission_levels (tenant_id, name, description) VALUES (:t, :n, :d) RETURNING iden_code",
      soci::into(out.levelId), soci::use(out.tenantId),
      soci::use(kLevelName), soci::use(kLevelDescription);
  sql << "INSERT INTO permission_level_names (level_id, name_id) SELECT :l, iden_code FROM permission_names",
      soci::use(out.levelId);
  sql << "INSERT INTO position_permission_levels (position_id, level_id) VALUES (:p, :l)", soci::use(out.positionId),
      soci::use(out.levelId);
  seedStandardMaterials(sql, out.tenantId);
  return out;
}

long long createFiscalYear(soci::session& sql, long long tenantId, const std::string& name,
                           const std::string& startDate, const std::string& endDate) {
  long long id = 0;
  const auto search = searchColumn({name, ""});
  sql << "INSERT INTO accounting_fiscal_years (tenant_id, name, description, start_date, end_date, search_text) "
         "VALUES (:t, :n, '', :s, :e, :q) RETURNING fiscal_year_id",
      soci::into(id), soci::use(tenantId), soci::use(name), soci::use(startDate), soci::use(endDate),
      soci::use(search);
  return id;
}

TenantRights rightsIn(soci::session& sql, long long userId, long long tenantId, const std::string& now) {
  TenantRights rights;
  long long position = 0;
  std::string name;
  soci::indicator named = soci::i_null;
  // One statement: it runs before every bookkeeping request.
  auto st = singleUseStatement(sql,
                               "SELECT p.position_id, n.perm_name FROM (SELECT DISTINCT po.position_id FROM users u "
                               "JOIN personnel pe ON pe.person_code = u.person_code "
                               "JOIN org_chart_points pt ON pt.personnel_code = pe.code "
                               "JOIN org_chart_positions po ON po.position_id = pt.position_id "
                               "JOIN departments d ON d.code = po.department_code "
                               "WHERE u.user_id = :u AND d.tenant_id = :t AND pe.tenant_id = d.tenant_id "
                               "AND pe.is_active = 1 AND (pt.end_date IS NULL OR pt.end_date > :now)) p "
                               "LEFT JOIN position_permission_levels pl ON pl.position_id = p.position_id "
                               "LEFT JOIN permission_level_names ln ON ln.level_id = pl.level_id "
                               "LEFT JOIN permission_names n ON n.iden_code = ln.name_id "
                               "ORDER BY p.position_id");
  st.exchange(soci::into(position));
  st.exchange(soci::into(name, named));
  st.exchange(soci::use(userId, "u"));
  st.exchange(soci::use(tenantId, "t"));
  st.exchange(soci::use(now, "now"));
  st.define_and_bind();
  st.execute();
  while (st.fetch()) {
    if (rights.positions.empty() || rights.positions.back() != position) rights.positions.push_back(position);
    if (named == soci::i_ok) rights.permissions.insert(name);
  }
  return rights;
}

std::vector<long long> activeTenants(soci::session& sql, long long userId, const std::string& now) {
  std::vector<long long> out;
  long long tenant = 0;
  auto st = singleUseStatement(sql,
                               "SELECT DISTINCT d.tenant_id FROM users u "
                               "JOIN personnel pe ON pe.person_code = u.person_code "
                               "JOIN org_chart_points pt ON pt.personnel_code = pe.code "
                               "JOIN org_chart_positions po ON po.position_id = pt.position_id "
                               "JOIN departments d ON d.code = po.department_code "
                               "WHERE u.user_id = :u AND pe.tenant_id = d.tenant_id AND pe.is_active = 1 "
                               "AND (pt.end_date IS NULL OR pt.end_date > :now) ORDER BY d.tenant_id");
  st.exchange(soci::into(tenant));
  st.exchange(soci::use(userId, "u"));
  st.exchange(soci::use(now, "now"));
  st.define_and_bind();
  st.execute();
  while (st.fetch()) out.push_back(tenant);
  return out;
}

bool personHoldsPosition(soci::session& sql, long long personCode, long long positionId) {
  int found = 0;
  sql << "SELECT COUNT(*) FROM org_chart_points pt JOIN personnel pe ON pe.code = pt.personnel_code "
         "WHERE pe.person_code = :p AND pt.position_id = :pos",
      soci::into(found), soci::use(personCode), soci::use(positionId);
  return found > 0;
}

}  // namespace kez::server
