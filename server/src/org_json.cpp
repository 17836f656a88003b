#include "org_json.h"

#include <vector>

namespace kez::server {

namespace {

// Key lists in the order the records are written.
const std::vector<const char*> kTenantKeys = {"tenantID", "name", "startDateTime", "endDateTime", "description", "person", "accountingFiscalYears"};
const std::vector<const char*> kPersonKeys = {"code", "personTypeCode", "authenticatedState", "citizenshipState", "personFirstName", "personName", "sex", "groupCode", "nationalCode", "economicNo", "iDNo", "postalCode", "address", "webSiteUrl", "visitorCode", "positionPath", "giftPoint", "hasGift", "customerCredit", "businessType", "visitorPercent", "inBlackList", "businessMould", "accCode", "visitorBesAccount", "description", "lastBreakePoint", "defaultBankCode", "logoImageId", "newsLetterSetting", "sCMCode", "birthDateTime", "deactivateDateTime", "deactivateUserID", "modifiedDateTime", "modifiedUserID", "deletedDateTime", "deletedUserID", "deathDateTime", "deathUserID", "defaultEmailId", "defaultPhoneNumberId", "edjucationCode", "personPhoneNumbers", "personEmailAddresses", "personnel", "tenant"};
const std::vector<const char*> kPersonnelKeys = {"code", "personnelIndex", "personnelType", "fatherName", "marriage", "birthPlace", "livingTown", "religion", "idPlace", "proficiency", "associationCode", "gCode", "clinicCode", "description", "isActive", "distributionCode", "drugRelatedTraining", "defaultOrgChartPointID", "defaultOrgChartPoint", "person", "orgChartPoints"};
const std::vector<const char*> kDepartmentKeys = {"code", "personCode", "departmentTitle", "departmentName", "departmentType", "departmentBusinessType", "parentNode", "address", "phoneNo", "faxNo", "description", "workShiftTypeCode", "dependedDepartments", "orgChartPositions", "orgChartPoints", "departmentDependencies", "departmentDependents", "person", "parentDepartment", "childDepartments", "departmentWorkShifts"};
const std::vector<const char*> kWorkShiftKeys = {"code", "shiftName", "startTime", "endTime", "description"};
const std::vector<const char*> kPositionKeys = {"positionID", "departmentCode", "workShiftCode", "parentPositionId", "templatePositionId", "positionName", "description", "isShiftBoss", "isNecessary", "canHaveReplacement", "canHaveWorkSchedule", "department", "childOrgChartPositions", "parentOrgChartPosition", "workShift", "orgChartPoints"};
const std::vector<const char*> kPointKeys = {"idenCode", "positionId", "departmentCode", "workShiftCode", "personnelCode", "pointStartDate", "pointEndDate", "description", "isSubstitute", "personnel", "department", "orgChartPosition"};

Json blank(const std::vector<const char*>& keys) {
  Json record = Json::object();
  for (const char* key : keys) record[key] = nullptr;
  return record;
}

// A nullable column read through an indicator.
template <typename T>
struct Opt {
  T value{};
  soci::indicator ind = soci::i_null;
  bool present() const { return ind == soci::i_ok; }
  Json json() const { return present() ? Json(value) : Json(nullptr); }
  Json boolJson() const { return present() ? Json(value != 0) : Json(nullptr); }
};

std::vector<long long> ids(soci::session& sql, const std::string& query, long long param) {
  std::vector<long long> out;
  long long id = 0;
  soci::statement st = (sql.prepare << query, soci::into(id), soci::use(param));
  st.execute();
  while (st.fetch()) out.push_back(id);
  return out;
}

Json fiscalYearsJson(soci::session& sql, long long tenantId) {
  Json list = Json::array();
  for (long long id : ids(sql, "SELECT fiscal_year_id FROM accounting_fiscal_years WHERE tenant_id = :t "
                               "ORDER BY start_date, fiscal_year_id",
                          tenantId)) {
    std::string name, description;
    Opt<std::string> start, end;
    sql << "SELECT name, description, start_date, end_date FROM accounting_fiscal_years WHERE fiscal_year_id = :i",
        soci::into(name), soci::into(description), soci::into(start.value, start.ind), soci::into(end.value, end.ind),
        soci::use(id);
    list.push_back(fiscalYearJson(id, tenantId, name, description, start.json(), end.json()));
  }
  return list;
}

Json personJson(soci::session& sql, long long code, bool withTenant);

Json tenantJson(soci::session& sql, long long tenantId) {
  Opt<std::string> name, description, start, end;
  Opt<long long> owner;
  sql << "SELECT name, description, start_date_time, end_date_time, owner_person FROM tenants WHERE tenant_id = :t",
      soci::into(name.value, name.ind), soci::into(description.value, description.ind),
      soci::into(start.value, start.ind), soci::into(end.value, end.ind), soci::into(owner.value, owner.ind),
      soci::use(tenantId);
  if (!sql.got_data()) return nullptr;
  Json tenant = blank(kTenantKeys);
  tenant["tenantID"] = tenantId;
  tenant["name"] = name.json();
  tenant["startDateTime"] = start.json();
  tenant["endDateTime"] = end.json();
  tenant["description"] = description.json();
  // The owner without its tenant: the records refer to each other in a cycle.
  if (owner.present()) tenant["person"] = personJson(sql, owner.value, false);
  tenant["accountingFiscalYears"] = fiscalYearsJson(sql, tenantId);
  return tenant;
}

Json personJson(soci::session& sql, long long code, bool withTenant) {
  Opt<int> type, sex;
  Opt<std::string> firstName, name, description;
  Opt<long long> tenantId;
  sql << "SELECT person_type_code, first_name, name, sex, description, tenant_id FROM persons WHERE code = :c",
      soci::into(type.value, type.ind), soci::into(firstName.value, firstName.ind), soci::into(name.value, name.ind),
      soci::into(sex.value, sex.ind), soci::into(description.value, description.ind),
      soci::into(tenantId.value, tenantId.ind), soci::use(code);
  if (!sql.got_data()) return nullptr;
  Json person = blank(kPersonKeys);
  person["code"] = code;
  person["personTypeCode"] = type.json();
  person["personFirstName"] = firstName.json();
  person["personName"] = name.json();
  person["sex"] = sex.boolJson();
  person["description"] = description.json();
  if (withTenant && tenantId.present()) person["tenant"] = tenantJson(sql, tenantId.value);
  return person;
}

Json departmentJson(soci::session& sql, long long code) {
  long long personCode = 0;
  Opt<std::string> title, name, description;
  sql << "SELECT person_code, title, name, description FROM departments WHERE code = :c", soci::into(personCode),
      soci::into(title.value, title.ind), soci::into(name.value, name.ind),
      soci::into(description.value, description.ind), soci::use(code);
  if (!sql.got_data()) return nullptr;
  Json department = blank(kDepartmentKeys);
  department["code"] = code;
  department["personCode"] = personCode;
  department["departmentTitle"] = title.json();
  department["departmentName"] = name.json();
  department["description"] = description.json();
  department["person"] = personJson(sql, personCode, true);
  return department;
}

Json workShiftJson(soci::session& sql, long long code) {
  Opt<std::string> name, start, end, description;
  sql << "SELECT shift_name, start_time, end_time, description FROM work_shifts WHERE code = :c",
      soci::into(name.value, name.ind), soci::into(start.value, start.ind), soci::into(end.value, end.ind),
      soci::into(description.value, description.ind), soci::use(code);
  if (!sql.got_data()) return nullptr;
  Json shift = blank(kWorkShiftKeys);
  shift["code"] = code;
  shift["shiftName"] = name.json();
  shift["startTime"] = start.json();
  shift["endTime"] = end.json();
  shift["description"] = description.json();
  return shift;
}

Json personnelJson(soci::session& sql, long long code) {
  long long personCode = 0, index = 0, type = 0;
  Opt<int> active;
  sql << "SELECT person_code, personnel_index, personnel_type, is_active FROM personnel WHERE code = :c",
      soci::into(personCode), soci::into(index), soci::into(type), soci::into(active.value, active.ind),
      soci::use(code);
  if (!sql.got_data()) return nullptr;
  Json personnel = blank(kPersonnelKeys);
  personnel["code"] = code;
  personnel["personnelIndex"] = index;
  personnel["personnelType"] = type;
  personnel["isActive"] = active.boolJson();
  personnel["person"] = personJson(sql, personCode, false);
  return personnel;
}

Json pointJson(soci::session& sql, long long idenCode) {
  long long positionId = 0, personnelCode = 0, departmentCode = 0, shiftCode = 0;
  Opt<std::string> start, end, description;
  Opt<int> substitute;
  sql << "SELECT pt.position_id, pt.personnel_code, po.department_code, po.work_shift_code, pt.start_date, "
         "pt.end_date, pt.description, pt.is_substitute "
         "FROM org_chart_points pt JOIN org_chart_positions po ON po.position_id = pt.position_id "
         "WHERE pt.iden_code = :i",
      soci::into(positionId), soci::into(personnelCode), soci::into(departmentCode), soci::into(shiftCode),
      soci::into(start.value, start.ind), soci::into(end.value, end.ind),
      soci::into(description.value, description.ind), soci::into(substitute.value, substitute.ind),
      soci::use(idenCode);
  if (!sql.got_data()) return nullptr;
  Json point = blank(kPointKeys);
  point["idenCode"] = idenCode;
  point["positionId"] = positionId;
  point["departmentCode"] = departmentCode;
  point["workShiftCode"] = shiftCode;
  point["personnelCode"] = personnelCode;
  point["pointStartDate"] = start.json();
  point["pointEndDate"] = end.json();
  point["description"] = description.json();
  point["isSubstitute"] = substitute.boolJson();
  point["personnel"] = personnelJson(sql, personnelCode);
  return point;
}

Json positionJson(soci::session& sql, long long positionId, long long personCode) {
  long long departmentCode = 0, shiftCode = 0;
  Opt<long long> parent;
  Opt<std::string> name, description;
  Opt<int> shiftBoss;
  sql << "SELECT department_code, work_shift_code, parent_position, position_name, description, is_shift_boss "
         "FROM org_chart_positions WHERE position_id = :p",
      soci::into(departmentCode), soci::into(shiftCode), soci::into(parent.value, parent.ind),
      soci::into(name.value, name.ind), soci::into(description.value, description.ind),
      soci::into(shiftBoss.value, shiftBoss.ind), soci::use(positionId);
  Json position = blank(kPositionKeys);
  position["positionID"] = positionId;
  position["departmentCode"] = departmentCode;
  position["workShiftCode"] = shiftCode;
  position["parentPositionId"] = parent.json();
  position["positionName"] = name.json();
  position["description"] = description.json();
  position["isShiftBoss"] = shiftBoss.boolJson();
  position["department"] = departmentJson(sql, departmentCode);
  position["workShift"] = workShiftJson(sql, shiftCode);
  // Only the caller's own points: others on the same position are not its business.
  Json points = Json::array();
  long long point = 0;
  soci::statement st = (sql.prepare << "SELECT pt.iden_code FROM org_chart_points pt "
                                       "JOIN personnel pe ON pe.code = pt.personnel_code "
                                       "WHERE pt.position_id = :pos AND pe.person_code = :p ORDER BY pt.iden_code",
                        soci::into(point), soci::use(positionId), soci::use(personCode));
  st.execute();
  std::vector<long long> pointIds;
  while (st.fetch()) pointIds.push_back(point);
  for (long long id : pointIds) points.push_back(pointJson(sql, id));
  position["orgChartPoints"] = std::move(points);
  return position;
}

}  // namespace

Json fiscalYearJson(long long id, long long tenantId, const std::string& name, const std::string& description,
                    const Json& startDate, const Json& endDate) {
  Json year = Json::object();
  year["fiscalYearID"] = id;
  year["tenantID"] = tenantId;
  year["name"] = name;
  year["description"] = description;
  year["startDate"] = startDate;
  year["endDate"] = endDate;
  return year;
}

Json positionsJson(soci::session& sql, long long personCode) {
  Json list = Json::array();
  for (long long id : ids(sql, "SELECT DISTINCT pt.position_id FROM org_chart_points pt "
                               "JOIN personnel pe ON pe.code = pt.personnel_code "
                               "WHERE pe.person_code = :p ORDER BY pt.position_id",
                          personCode)) {
    list.push_back(positionJson(sql, id, personCode));
  }
  return list;
}

Json permissionLevelsJson(soci::session& sql, long long positionId) {
  Json list = Json::array();
  for (long long levelId : ids(sql, "SELECT level_id FROM position_permission_levels WHERE position_id = :p "
                                    "ORDER BY level_id",
                               positionId)) {
    std::string name;
    Opt<std::string> description;
    sql << "SELECT name, description FROM permission_levels WHERE iden_code = :l", soci::into(name),
        soci::into(description.value, description.ind), soci::use(levelId);
    Json level = Json::object();
    level["idenCode"] = levelId;
    level["name"] = name;
    level["description"] = description.json();
    Json names = Json::array();
    for (long long nameId : ids(sql, "SELECT name_id FROM permission_level_names WHERE level_id = :l ORDER BY name_id",
                                levelId)) {
      std::string permName;
      Opt<std::string> number, permDescription;
      Opt<int> type;
      sql << "SELECT perm_name, permission_number, description, permission_type FROM permission_names "
             "WHERE iden_code = :i",
          soci::into(permName), soci::into(number.value, number.ind),
          soci::into(permDescription.value, permDescription.ind), soci::into(type.value, type.ind), soci::use(nameId);
      Json entry = Json::object();
      entry["idenCode"] = nameId;
      entry["permissionNumber"] = number.json();
      entry["permName"] = permName;
      entry["permissionDescription"] = permDescription.json();
      entry["permissionType"] = type.json();
      entry["isWorkShiftLimited"] = nullptr;
      names.push_back(std::move(entry));
    }
    level["permissionNames"] = std::move(names);
    list.push_back(std::move(level));
  }
  return list;
}

}  // namespace kez::server
