/*
 * Stores and reads each tenant's materials with soci against a shared catalogue: the materials
 * table keeps one row per code with only what identifies the good, while tenant_materials keeps
 * each tenant's full holding of it. Queries made through TenantDb name :tenant but never bind it
 * in these calls. Every write of a holding rebuilds search_text from code, name and description,
 * and fillTable backfills search_text wherever it is still NULL. Zero stands for no packaging
 * pattern, detail or group: noneIfZero stores it as NULL, and COALESCE reads NULL back as 0. The
 * JSON builders nest, with tenantMaterialJson wrapping materialJson, which pulls in
 * measureUnitDefineJson and materialGroupJson, each running its own queries.
 */
#include "material_store.h"

#include "search_text.h"

namespace kez::server {

namespace {

// Column order must match the into() order in readHolding one for one. The two COALESCE calls turn
// a NULL pattern or detail, written by noneIfZero, back into 0.
constexpr const char* kHoldingColumns =
    "material_code, name, description, COALESCE(measure_unit_define_code, 0), "
    "COALESCE(company_unit_define_det_id, 0), product_name, producer_name, pro_name, scm_code, ir_code, "
    "gt_item_number, supplier_name, image_iden, image_group_id, material_group_code, added_date_time, added_point_id, technical_spec";

// Uses the same three texts, in the same order, that fillMaterialSearchColumns passes for
// tenant_materials, so saved rows and backfilled rows build their search text alike.
std::string searchOf(const MaterialValues& v) { return searchColumn({v.code, v.name, v.description}); }

// One table's NULL search columns, keyed by tenant and a key column; of one
// tenant's rows only when `onlyTenant` is given.
void fillTable(soci::session& sql, const std::string& table, const std::string& keyColumn,
               const std::vector<std::string>& texts, std::optional<long long> onlyTenant = std::nullopt) {
  // One pending update: the row's tenant, its key as text, and the search text built for it.
  struct Row {
    long long tenant;
    std::string key;
    std::string search;
  };
  // Every row is gathered before any UPDATE runs, so the session never writes to the table while
  // its SELECT on that table is still being fetched.
  std::vector<Row> rows;
  // Reading the key as TEXT lets one Row type and one UPDATE serve tables keyed by numbers (code,
  // iden_code) and by strings (material_code).
  std::string select = "SELECT tenant_id, CAST(" + keyColumn + " AS TEXT)";
  for (const auto& column : texts) select += ", " + column;
  select += " FROM " + table + " WHERE search_text IS NULL";
  if (onlyTenant) select += " AND tenant_id = :only";
  long long tenant = 0;
  std::string key;
  // One buffer for each text column, filled in the order the columns appear in texts.
  std::vector<std::string> values(texts.size());
  soci::statement st(sql);
  st.exchange(soci::into(tenant));
  st.exchange(soci::into(key));
  for (auto& value : values) st.exchange(soci::into(value));
  if (onlyTenant) st.exchange(soci::use(*onlyTenant));
  // A statement built with exchange needs alloc, prepare and define_and_bind in this order. Plain
  // execute() leaves the rows to be pulled one at a time by fetch.
  st.alloc();
  st.prepare(select);
  st.define_and_bind();
  st.execute();
  while (st.fetch()) {
    std::string search;
    // Callers pass two or three columns, which go to searchColumn in the given order. For example
    // {group_name, description} gives searchColumn({group_name value, description value}).
    if (values.size() == 2) search = searchColumn({values[0], values[1]});
    if (values.size() == 3) search = searchColumn({values[0], values[1], values[2]});
    rows.push_back({tenant, key, search});
  }
  // The key is compared as text too, so a numeric code 12 matches the fetched "12". Once
  // search_text is set, the row leaves the IS NULL set, and a later run skips it.
  for (const auto& row : rows) {
    sql << "UPDATE " + table + " SET search_text = :s WHERE tenant_id = :t AND CAST(" + keyColumn + " AS TEXT) = :k",
        soci::use(row.search), soci::use(row.tenant), soci::use(row.key);
  }
}

// Builds one unit's JSON from measure_units. A NULL parent code or NULL rate becomes JSON null
// through its indicator, which starts as i_null.
Json measureUnitJson(TenantDb& db, long long code) {
  std::string name, description, brief, eng;
  long long parent = 0;
  double rate = 0;
  int scientific = 0;
  soci::indicator parentInd = soci::i_null, rateInd = soci::i_null;
  db.once("SELECT unit_name, description, parent_unit_code, parent_convert_rate, eng_brief_name, eng_name, "
          "is_scientific_unit FROM measure_units WHERE tenant_id = :tenant AND code = :code"),
      soci::into(name), soci::into(description), soci::into(parent, parentInd), soci::into(rate, rateInd),
      soci::into(brief), soci::into(eng), soci::into(scientific), soci::use(code, "code");
  Json unit = Json::object();
  unit["code"] = code;
  unit["unitName"] = name;
  unit["description"] = description;
  unit["parentUnitCode"] = parentInd == soci::i_ok ? Json(parent) : Json(nullptr);
  unit["parentConvertRate"] = rateInd == soci::i_ok ? Json(rate) : Json(nullptr);
  unit["engBriefName"] = brief;
  unit["engName"] = eng;
  // Any nonzero stored value counts as a scientific unit.
  unit["isScientificUnit"] = scientific != 0;
  return unit;
}

}  // namespace

// Copies the standard units, packaging patterns, pattern details and groups into a new tenant
// under the given tenant id, each in key order. Units and pattern heads are copied before the
// details that name them. Only groups and patterns then get search text, because seeding adds no
// holdings.
void seedStandardMaterials(soci::session& sql, long long tenantId) {
  sql << "INSERT INTO measure_units (tenant_id, code, unit_name, description, parent_unit_code, parent_convert_rate, "
         "eng_brief_name, eng_name, is_scientific_unit) SELECT :t, code, unit_name, description, parent_unit_code, "
         "parent_convert_rate, eng_brief_name, eng_name, is_scientific_unit FROM standard_measure_units ORDER BY code",
      soci::use(tenantId);
  sql << "INSERT INTO measure_unit_defines (tenant_id, iden_code, unit_define_name, description) "
         "SELECT :t, iden_code, unit_define_name, description FROM standard_measure_unit_defines ORDER BY iden_code",
      soci::use(tenantId);
  sql << "INSERT INTO measure_unit_define_dets (tenant_id, iden_code, define_iden_code, measure_unit_code, step_no, "
         "related_define_det_id, convert_rate, description) SELECT :t, iden_code, define_iden_code, "
         "measure_unit_code, step_no, related_define_det_id, convert_rate, description "
         "FROM standard_measure_unit_define_dets ORDER BY iden_code",
      soci::use(tenantId);
  sql << "INSERT INTO material_groups (tenant_id, code, parent_code, group_name, description, material_type) "
         "SELECT :t, code, parent_code, group_name, description, material_type FROM standard_material_groups "
         "ORDER BY code",
      soci::use(tenantId);
  // The new tenant's rows only: other tenants' tables are not read under the write lock.
  fillTable(sql, "material_groups", "code", {"group_name", "description"}, tenantId);
  fillTable(sql, "measure_unit_defines", "iden_code", {"unit_define_name", "description"}, tenantId);
}

// Runs with no tenant filter, so it fills NULL search columns of every tenant in the three
// searched tables.
void fillMaterialSearchColumns(soci::session& sql) {
  fillTable(sql, "material_groups", "code", {"group_name", "description"});
  fillTable(sql, "measure_unit_defines", "iden_code", {"unit_define_name", "description"});
  fillTable(sql, "tenant_materials", "material_code", {"material_code", "name", "description"});
}

// Fills both the values and the added-at fields in kHoldingColumns order. It returns nullopt when
// the tenant has no row for the code.
std::optional<Holding> readHolding(TenantDb& db, const std::string& code) {
  Holding h;
  auto& v = h.values;
  db.once(std::string("SELECT ") + kHoldingColumns +
          " FROM tenant_materials WHERE tenant_id = :tenant AND material_code = :code"),
      soci::into(v.code), soci::into(v.name), soci::into(v.description), soci::into(v.measureUnitDefineCode),
      soci::into(v.companyUnitDefineDetId), soci::into(v.productName), soci::into(v.producerName),
      soci::into(v.proName), soci::into(v.scmCode), soci::into(v.irCode), soci::into(v.gtItemNumber),
      soci::into(v.supplierName), soci::into(v.imageIden), soci::into(v.imageGroupId), soci::into(v.groupCode),
      soci::into(h.addedAt), soci::into(h.addedPointId), soci::into(v.technicalSpec), soci::use(code, "code");
  if (!db.gotData()) return std::nullopt;
  return h;
}

// Returns nullopt both when the catalogue lacks the code and when this tenant already holds it. A
// value therefore means another tenant introduced the code and this one has no holding of it.
std::optional<MaterialValues> catalogueEntryNotHeld(TenantDb& db, const std::string& code) {
  MaterialValues v;
  db.once("SELECT m.code, m.name, m.scm_code, m.ir_code, m.gt_item_number FROM materials m "
          "WHERE m.code = :code AND NOT EXISTS "
          "(SELECT 1 FROM tenant_materials t WHERE t.tenant_id = :tenant AND t.material_code = m.code)"),
      soci::into(v.code), soci::into(v.name), soci::into(v.scmCode), soci::into(v.irCode),
      soci::into(v.gtItemNumber), soci::use(code, "code");
  if (!db.gotData()) return std::nullopt;
  return v;
}

namespace {

// For example, measureUnitDefineCode 0 is stored as NULL and read back as 0 through
// kHoldingColumns' COALESCE.
soci::indicator noneIfZero(long long value) { return value != 0 ? soci::i_ok : soci::i_null; }

}  // namespace

void insertHolding(TenantDb& db, const MaterialValues& v, const std::string& now, long long pointId) {
  // The caller has checked that the tenant does not hold the code, so the
  // catalogue knows it exactly when another tenant put it there. The
  // catalogue keeps only what identifies the good, as first introduced: the
  // rest of a holding (its description, producer, supplier...) is the
  // tenant's own and is never shown to another tenant.
  if (!catalogueEntryNotHeld(db, v.code)) {
    // Here :tenant fills introduced_by, so the catalogue row records the tenant that first brought
    // in the code.
    db.once("INSERT INTO materials (code, name, scm_code, ir_code, gt_item_number, introduced_by, created_at) "
            "VALUES (:code, :name, :scm, :ir, :gt, :tenant, :now)"),
        soci::use(v.code, "code"), soci::use(v.name, "name"), soci::use(v.scmCode, "scm"), soci::use(v.irCode, "ir"),
        soci::use(v.gtItemNumber, "gt"), soci::use(now, "now");
  }
  // Built from the values being stored, so search_text matches the new name and description.
  const auto search = searchOf(v);
  soci::indicator defineInd = noneIfZero(v.measureUnitDefineCode);
  soci::indicator detailInd = noneIfZero(v.companyUnitDefineDetId);
  // Every :name here must match a use() name below. added_date_time and added_point_id are set
  // only here and are never changed by updateHolding.
  db.once("INSERT INTO tenant_materials (tenant_id, material_code, name, description, measure_unit_define_code, "
          "company_unit_define_det_id, product_name, producer_name, pro_name, scm_code, ir_code, gt_item_number, "
          "supplier_name, image_iden, image_group_id, material_group_code, added_date_time, added_point_id, "
          "search_text, technical_spec) VALUES (:tenant, :code, :name, :description, :define, :detail, :product, "
          ":producer, :pro, :scm, :ir, :gt, :supplier, :image, :imageGroup, :grp, :now, :point, :search, :spec)"),
      soci::use(v.code, "code"), soci::use(v.name, "name"), soci::use(v.description, "description"),
      soci::use(v.measureUnitDefineCode, defineInd, "define"), soci::use(v.companyUnitDefineDetId, detailInd, "detail"),
      soci::use(v.productName, "product"), soci::use(v.producerName, "producer"), soci::use(v.proName, "pro"),
      soci::use(v.scmCode, "scm"), soci::use(v.irCode, "ir"), soci::use(v.gtItemNumber, "gt"),
      soci::use(v.supplierName, "supplier"), soci::use(v.imageIden, "image"), soci::use(v.imageGroupId, "imageGroup"),
      soci::use(v.groupCode, "grp"), soci::use(now, "now"), soci::use(pointId, "point"), soci::use(search, "search"),
      soci::use(v.technicalSpec, "spec");
}

// Rewrites every field of the tenant's row except the code and the added-at pair, and rebuilds
// search_text. The catalogue row is left alone. A code the tenant does not hold updates no row.
void updateHolding(TenantDb& db, const MaterialValues& v) {
  const auto search = searchOf(v);
  soci::indicator defineInd = noneIfZero(v.measureUnitDefineCode);
  soci::indicator detailInd = noneIfZero(v.companyUnitDefineDetId);
  db.once("UPDATE tenant_materials SET name = :name, description = :description, measure_unit_define_code = :define, "
          "company_unit_define_det_id = :detail, product_name = :product, producer_name = :producer, pro_name = :pro, "
          "scm_code = :scm, ir_code = :ir, gt_item_number = :gt, supplier_name = :supplier, image_iden = :image, "
          "image_group_id = :imageGroup, material_group_code = :grp, search_text = :search, technical_spec = :spec "
          "WHERE tenant_id = :tenant AND material_code = :code"),
      soci::use(v.name, "name"), soci::use(v.description, "description"),
      soci::use(v.measureUnitDefineCode, defineInd, "define"), soci::use(v.companyUnitDefineDetId, detailInd, "detail"),
      soci::use(v.productName, "product"), soci::use(v.producerName, "producer"), soci::use(v.proName, "pro"),
      soci::use(v.scmCode, "scm"), soci::use(v.irCode, "ir"), soci::use(v.gtItemNumber, "gt"),
      soci::use(v.supplierName, "supplier"), soci::use(v.imageIden, "image"), soci::use(v.imageGroupId, "imageGroup"),
      soci::use(v.groupCode, "grp"), soci::use(search, "search"), soci::use(v.technicalSpec, "spec"),
      soci::use(v.code, "code");
}

// Removes only the tenant's holding; the catalogue entry for the code stays.
void deleteHolding(TenantDb& db, const std::string& code) {
  db.once("DELETE FROM tenant_materials WHERE tenant_id = :tenant AND material_code = :code"), soci::use(code, "code");
}

namespace {

// The tenant's first material code (of the kind, after the code), by code.
std::optional<std::string> firstCode(TenantDb& db, std::optional<long long> type, const std::string* after) {
  // The inner JOIN with material_groups means a holding whose group is not one of the tenant's
  // groups, or is NULL, is never returned, even without a type filter.
  std::string where = "t.tenant_id = :tenant";
  if (after) where += " AND t.material_code > :after";
  if (type) where += " AND g.material_type = :type";
  // MIN over no matching rows still yields one row holding NULL, so ind separates "none" from a
  // found code.
  auto st = db.statement("SELECT MIN(t.material_code) FROM tenant_materials t JOIN material_groups g "
                         "ON g.tenant_id = t.tenant_id AND g.code = t.material_group_code WHERE " +
                         where);
  std::string code;
  soci::indicator ind = soci::i_null;
  if (after) st.exchange(soci::use(*after, "after"));
  if (type) st.exchange(soci::use(*type, "type"));
  st.exchange(soci::into(code, ind));
  st.define_and_bind();
  // execute(true) also fetches the single MIN row into code and ind.
  st.execute(true);
  if (ind != soci::i_ok) return std::nullopt;
  return code;
}

}  // namespace

// Wraps around in code order. With holdings A, B and C, the next after B is C and the next after C
// is A. When only the given code exists, the wrap returns that same code.
std::optional<std::string> nextHolding(TenantDb& db, const std::string& code, long long materialType) {
  if (auto next = firstCode(db, materialType, &code)) return next;
  return firstCode(db, materialType, nullptr);
}

std::optional<std::string> firstHolding(TenantDb& db, std::optional<long long> materialType) {
  return firstCode(db, materialType, nullptr);
}

// A NULL parent is reported as 0, the top level.
std::optional<MaterialGroup> readMaterialGroup(TenantDb& db, long long code) {
  MaterialGroup g;
  soci::indicator parentInd = soci::i_null;
  db.once("SELECT code, parent_code, group_name, description, material_type FROM material_groups "
          "WHERE tenant_id = :tenant AND code = :code"),
      soci::into(g.code), soci::into(g.parentCode, parentInd), soci::into(g.name), soci::into(g.description),
      soci::into(g.materialType), soci::use(code, "code");
  if (!db.gotData()) return std::nullopt;
  if (parentInd != soci::i_ok) g.parentCode = 0;
  return g;
}

// Counts only the caller tenant's patterns, so another tenant's iden_code answers false.
bool isPackagingPattern(TenantDb& db, long long idenCode) {
  int n = 0;
  db.once("SELECT COUNT(*) FROM measure_unit_defines WHERE tenant_id = :tenant AND iden_code = :code"),
      soci::into(n), soci::use(idenCode, "code");
  return n > 0;
}

// COALESCE sorts a detail with no step as step 0, ahead of step 1, and iden_code breaks ties.
// measureUnitDefineJson lists details in the same order, so its first entry is the one chosen
// here.
long long firstPatternDetail(TenantDb& db, long long defineCode) {
  long long id = 0;
  db.once("SELECT iden_code FROM measure_unit_define_dets WHERE tenant_id = :tenant AND define_iden_code = :code "
          "ORDER BY COALESCE(step_no, 0), iden_code LIMIT 1"),
      soci::into(id), soci::use(defineCode, "code");
  return db.gotData() ? id : 0;
}

// Both codes must match, so a detail that belongs to a different pattern answers false.
bool isPatternDetail(TenantDb& db, long long defineCode, long long detailId) {
  int n = 0;
  db.once("SELECT COUNT(*) FROM measure_unit_define_dets WHERE tenant_id = :tenant AND define_iden_code = :code "
          "AND iden_code = :detail"),
      soci::into(n), soci::use(defineCode, "code"), soci::use(detailId, "detail");
  return n > 0;
}

// The lowest iden_code among the tenant's patterns, or 0 when the MIN row comes back NULL.
long long firstPackagingPattern(TenantDb& db) {
  long long id = 0;
  soci::indicator ind = soci::i_null;
  db.once("SELECT MIN(iden_code) FROM measure_unit_defines WHERE tenant_id = :tenant"), soci::into(id, ind);
  return ind == soci::i_ok ? id : 0;
}

// The tenant is checked through personnel, not the chart point. When the person holds several
// points on the position, the smallest id is taken.
long long callerPointId(TenantDb& db, const Scope& scope) {
  long long id = 0;
  soci::indicator ind = soci::i_null;
  db.once("SELECT MIN(pt.iden_code) FROM org_chart_points pt JOIN personnel pe ON pe.code = pt.personnel_code "
          "WHERE pe.tenant_id = :tenant AND pe.person_code = :person AND pt.position_id = :position"),
      soci::into(id, ind), soci::use(scope.personCode, "person"), soci::use(scope.positionId, "position");
  return ind == soci::i_ok ? id : 0;
}

// Nested lookups run only for nonzero codes. A group code with no matching group gives
// materialGroupCode 0, a null materialGroup and an empty materialGroupList.
Json materialJson(TenantDb& db, const MaterialValues& v) {
  Json m = Json::object();
  m["code"] = v.code;
  m["name"] = v.name;
  m["description"] = v.description;
  m["technicalSpec"] = v.technicalSpec;
  m["measureUnitDefineCode"] = v.measureUnitDefineCode;
  m["companyUnitDefineDetID"] = v.companyUnitDefineDetId;
  m["productName"] = v.productName;
  m["producerName"] = v.producerName;
  m["proName"] = v.proName;
  m["scmCode"] = v.scmCode;
  m["irCode"] = v.irCode;
  m["gtItemNumber"] = v.gtItemNumber;
  m["supplierName"] = v.supplierName;
  m["imageIden"] = v.imageIden;
  m["imageGroupID"] = v.imageGroupId;
  m["measureUnitDefine"] = v.measureUnitDefineCode != 0 ? measureUnitDefineJson(db, v.measureUnitDefineCode)
                                                         : Json(nullptr);
  const auto group = v.groupCode != 0 ? readMaterialGroup(db, v.groupCode) : std::nullopt;
  m["materialGroupList"] = Json::array();
  if (group) {
    // The list holds at most this one group, marked as the default.
    m["materialGroupList"].push_back(
        Json{{"defaultMaterialGroup", true}, {"materialGroupCode", group->code}, {"materialCode", v.code}});
  }
  // Always an empty array; no property rows are read.
  m["materialProperties"] = Json::array();
  m["materialGroupCode"] = group ? group->code : 0;
  m["materialGroup"] = group ? materialGroupJson(db, *group) : Json(nullptr);
  return m;
}

// tenant is always null, and the full material sits under material.
Json tenantMaterialJson(TenantDb& db, const Holding& h) {
  Json t = Json::object();
  t["tenantID"] = db.tenant();
  t["materialCode"] = h.values.code;
  t["tenantNameForMaterial"] = h.values.name;
  t["addedDateTime"] = h.addedAt;
  t["addedPointID"] = h.addedPointId;
  t["tenant"] = nullptr;
  t["material"] = materialJson(db, h.values);
  return t;
}

// values arrives by copy, so the caller's copy keeps its own settings. The packaging defaults to
// the tenant's lowest pattern and that pattern's first detail, or 0 and 0 when it has none. The
// group is cleared, so the material shows no group.
Json freshTenantMaterialJson(TenantDb& db, long long pointId, MaterialValues values) {
  values.measureUnitDefineCode = firstPackagingPattern(db);
  values.companyUnitDefineDetId =
      values.measureUnitDefineCode != 0 ? firstPatternDetail(db, values.measureUnitDefineCode) : 0;
  values.groupCode = 0;
  Json t = Json::object();
  t["tenantID"] = db.tenant();
  t["materialCode"] = values.code;
  t["tenantNameForMaterial"] = nullptr;
  t["addedDateTime"] = nullptr;
  t["addedPointID"] = pointId;
  t["tenant"] = nullptr;
  t["material"] = materialJson(db, values);
  return t;
}

// hasChild counts the groups whose parent_code is this code. childGroups, the image fields and
// measureUnitDefineCode are always null.
Json materialGroupJson(TenantDb& db, const MaterialGroup& group) {
  int children = 0;
  db.once("SELECT COUNT(*) FROM material_groups WHERE tenant_id = :tenant AND parent_code = :code"),
      soci::into(children), soci::use(group.code, "code");
  Json g = Json::object();
  g["code"] = group.code;
  g["groupName"] = group.name;
  g["description"] = group.description;
  g["imageIden"] = nullptr;
  g["measureUnitDefineCode"] = nullptr;
  g["imageGroupID"] = nullptr;
  g["materialType"] = group.materialType;
  g["tenantID"] = db.tenant();
  g["hasChild"] = children > 0;
  g["childGroups"] = nullptr;
  return g;
}

// Returns JSON null when the tenant has no such pattern.
Json measureUnitDefineJson(TenantDb& db, long long idenCode) {
  std::string name, description;
  db.once("SELECT unit_define_name, description FROM measure_unit_defines WHERE tenant_id = :tenant "
          "AND iden_code = :code"),
      soci::into(name), soci::into(description), soci::use(idenCode, "code");
  if (!db.gotData()) return nullptr;
  struct Detail {
    long long id, unit;
    std::optional<long long> step, related;
    std::optional<double> rate;
    std::string description;
  };
  std::vector<Detail> details;
  {
    // These buffers are reused for every fetched row, and the indicators are rewritten on each
    // fetch.
    long long id = 0, unit = 0, step = 0, related = 0;
    double rate = 0;
    std::string text;
    soci::indicator stepInd = soci::i_null, relatedInd = soci::i_null, rateInd = soci::i_null;
    // The block reads all detail rows before any measureUnitJson query runs, and st is destroyed
    // at the block's end. Each detail then costs one more query at 394.
    soci::statement st =
        (db.prepare("SELECT iden_code, measure_unit_code, step_no, related_define_det_id, convert_rate, description "
                    "FROM measure_unit_define_dets WHERE tenant_id = :tenant AND define_iden_code = :code "
                    "ORDER BY COALESCE(step_no, 0), iden_code"),
         soci::into(id), soci::into(unit), soci::into(step, stepInd), soci::into(related, relatedInd),
         soci::into(rate, rateInd), soci::into(text), soci::use(idenCode, "code"));
    st.execute();
    while (st.fetch()) {
      details.push_back({id, unit, stepInd == soci::i_ok ? std::optional(step) : std::nullopt,
                         relatedInd == soci::i_ok ? std::optional(related) : std::nullopt,
                         rateInd == soci::i_ok ? std::optional(rate) : std::nullopt, text});
    }
  }
  Json define = Json::object();
  define["idenCode"] = idenCode;
  define["unitDefineName"] = name;
  define["description"] = description;
  define["measureUnitDefineDets"] = Json::array();
  for (const auto& d : details) {
    Json det = Json::object();
    det["idenCode"] = d.id;
    det["defineIdenCode"] = idenCode;
    det["measureUnitCode"] = d.unit;
    // A NULL step, related detail or rate in the row is shown as JSON null, not 0.
    det["stepNo"] = d.step ? Json(*d.step) : Json(nullptr);
    det["relatedDefineDetID"] = d.related ? Json(*d.related) : Json(nullptr);
    det["convertRate"] = d.rate ? Json(*d.rate) : Json(nullptr);
    det["description"] = d.description;
    det["measureUnit"] = measureUnitJson(db, d.unit);
    define["measureUnitDefineDets"].push_back(std::move(det));
  }
  return define;
}

}  // namespace kez::server
