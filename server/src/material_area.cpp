// Goods and services: a new record, insert (taking over a code another
// tenant introduced), update, delete, the check of a typed code, and refresh.
// Codes come percent-decoded from the path and are trimmed like saved ones.

#include <string>

#include "areas.h"
#include "audit_trail.h"
#include "book_dispatch.h"
#include "json_input.h"
#include "material_store.h"
#include "messages.h"
#include "org_store.h"

namespace kez::server {

namespace {

constexpr const char* kPermission = "material.read";
const std::vector<std::string> kAlsoPermitted = {"service.read"};
// Goods and services are written under names of their own: a route lets
// either in, and the handler asks for the one of the material's kind.
constexpr const char* kGoodsWrite = "material.write";
constexpr const char* kServicesWrite = "service.write";
constexpr const char* kGoodsDelete = "material.delete";
constexpr const char* kServicesDelete = "service.delete";
constexpr std::size_t kCodeBytes = 100;
constexpr std::size_t kNameBytes = 400;
constexpr std::size_t kTextBytes = 400;
constexpr std::size_t kDescriptionBytes = 4000;
// The placeholder that asks refresh for the record to show first.
const std::string kFirstRecord = "-";

// Check results of a typed code.
constexpr int kHeldHere = 100;
constexpr int kKnownElsewhere = 20;
constexpr int kUnknown = 10;
// Typing a code and pressing Enter is a person's pace; more than this a
// minute is a program walking the catalogue.
constexpr int kChecksPerMinute = 30;

std::string codeFromPath(const BookContext& book, std::size_t index) {
  auto code = trimmed(book.pathPart(index));
  if (code.empty()) throw Refusal(400, msg::kMaterialCodeEmpty);
  if (code.size() > kCodeBytes) throw Refusal(400, msg::kTooLong);
  return code;
}

// The material a save sends, checked against the tenant's groups and patterns.
MaterialValues valuesFromBody(BookContext& book) {
  const auto& body = book.body();
  auto& db = book.db();
  MaterialValues v;
  v.code = trimmed(optionalString(body, "code", kCodeBytes + 200));
  v.name = trimmed(optionalString(body, "name", kNameBytes + 200));
  v.description = optionalString(body, "description", kDescriptionBytes);
  v.technicalSpec = optionalString(body, "technicalSpec", kDescriptionBytes);
  v.measureUnitDefineCode = optionalInt(body, "measureUnitDefineCode", 0);
  v.companyUnitDefineDetId = optionalInt(body, "companyUnitDefineDetID", 0);
  v.productName = optionalString(body, "productName", kTextBytes);
  v.producerName = optionalString(body, "producerName", kTextBytes);
  v.proName = optionalString(body, "proName", kTextBytes);
  v.scmCode = optionalString(body, "scmCode", kTextBytes);
  v.irCode = optionalString(body, "irCode", kTextBytes);
  v.gtItemNumber = optionalString(body, "gtItemNumber", kTextBytes);
  v.supplierName = optionalString(body, "supplierName", kTextBytes);
  v.imageIden = optionalInt(body, "imageIden", -1);
  v.imageGroupId = optionalInt(body, "imageGroupID", -1);
  v.groupCode = optionalInt(body, "materialGroupCode", 0);
  if (v.code.empty()) throw Refusal(400, msg::kMaterialCodeEmpty);
  if (v.code == kFirstRecord) throw Refusal(400, msg::kMaterialCodeDash);
  if (v.code.size() > kCodeBytes || v.name.size() > kNameBytes) throw Refusal(400, msg::kTooLong);
  if (v.name.empty()) throw Refusal(400, msg::kMaterialNameEmpty);
  if (v.groupCode == 0 || !readMaterialGroup(db, v.groupCode)) throw Refusal(400, msg::kMaterialGroupRequired);
  if (v.measureUnitDefineCode == 0) {
    v.companyUnitDefineDetId = 0;
  } else {
    if (!isPackagingPattern(db, v.measureUnitDefineCode)) throw Refusal(400, msg::kMaterialPackagingInvalid);
    if (v.companyUnitDefineDetId == 0) {
      v.companyUnitDefineDetId = firstPatternDetail(db, v.measureUnitDefineCode);
    } else if (!isPatternDetail(db, v.measureUnitDefineCode, v.companyUnitDefineDetId)) {
      throw Refusal(400, msg::kMaterialPackagingInvalid);
    }
  }
  return v;
}

// The material kind of one of the tenant's groups (goods when unknown).
long long kindOfGroup(TenantDb& db, long long groupCode) {
  const auto group = readMaterialGroup(db, groupCode);
  return group && group->materialType == kServices ? kServices : kGoods;
}

void requireKindPermission(const BookContext& book, long long kind, const char* goods, const char* services) {
  if (!book.scope().may(kind == kServices ? services : goods)) throw Refusal(403, msg::kPermissionDenied);
}

// A stored material's fields as the audit trail compares them (a material
// is known by its code, which is among them: its record has no id).
Json materialFields(TenantDb& db, const std::string& code) {
  return trailFields(materialJson(db, readHolding(db, code)->values));
}

Reply holdingReply(TenantDb& db, const std::string& code) {
  return entityReply(tenantMaterialJson(db, *readHolding(db, code)));
}

Json sampleMaterial(const std::string& code, long long groupCode) {
  return Json{{"code", code},
              {"name", "کالا"},
              {"description", ""},
              {"measureUnitDefineCode", 1},
              {"companyUnitDefineDetID", 0},
              {"productName", ""},
              {"producerName", ""},
              {"proName", ""},
              {"scmCode", ""},
              {"irCode", ""},
              {"gtItemNumber", ""},
              {"supplierName", ""},
              {"imageIden", 0},
              {"imageGroupID", 0},
              {"materialGroupCode", groupCode}};
}

Reply check(BookContext& book) {
  auto& db = book.db();
  const auto code = codeFromPath(book, 1);
  parseId(book.pathPart(3));  // the client's point; the caller's own is recorded
  Reply reply;
  reply.body = Json::object();
  reply.body["succeded"] = true;
  reply.body["message"] = "";
  if (const auto held = readHolding(db, code)) {
    reply.body["result"] = kHeldHere;
    reply.body["obj"] = tenantMaterialJson(db, *held);
  } else if (auto known = catalogueEntryNotHeld(db, code)) {
    reply.body["result"] = kKnownElsewhere;
    reply.body["obj"] = freshTenantMaterialJson(db, callerPointId(db, book.scope()), std::move(*known));
  } else {
    reply.body["result"] = kUnknown;
    reply.body["obj"] = nullptr;
  }
  return reply;
}

Reply refresh(BookContext& book) {
  auto& db = book.db();
  const auto code = codeFromPath(book, 1);
  if (code != kFirstRecord) {
    if (!readHolding(db, code)) throw Refusal(404, msg::kMaterialNotFound);
    return holdingReply(db, code);
  }
  std::optional<long long> kind;
  if (const auto param = book.param("materialType")) {
    kind = parseId(*param);
    if (*kind != kGoods && *kind != kServices) throw Refusal(400, msg::kMaterialTypeInvalid);
  }
  if (const auto first = firstHolding(db, kind)) return holdingReply(db, *first);
  // None yet: the form opens ready to insert, without a notice.
  return entityReply(freshTenantMaterialJson(db, callerPointId(db, book.scope()), {}), false);
}

Reply remove(BookContext& book) {
  auto& db = book.db();
  const auto code = codeFromPath(book, 1);
  if (code == kFirstRecord) throw Refusal(400, msg::kMaterialDeletePlaceholder);
  const auto held = readHolding(db, code);
  if (!held) throw Refusal(404, msg::kMaterialNotFound);
  const auto kind = readMaterialGroup(db, held->values.groupCode)->materialType;
  requireKindPermission(book, kind, kGoodsDelete, kServicesDelete);
  const auto before = materialFields(db, code);
  deleteHolding(db, code);
  recordChange(book, {"material.delete", 0, std::nullopt, before, nullptr});
  const auto next = nextHolding(db, code, kind);
  return next ? holdingReply(db, *next) : entityReply(nullptr);
}

std::string tenantPart(const SampleIds& ids) { return "/" + std::to_string(ids.tenantId); }

}  // namespace

Area materialArea() {
  Area area{"materials", Envelope::Entity, {}};
  area.routes.push_back(bookRoute({
      .method = "GET",
      .pattern = R"(/api/material/create/([^/]+))",
      .mode = Mode::Read,
      .tenant = TenantSource::path(1),
      .permission = kPermission,
      .alsoPermitted = kAlsoPermitted,
      .refusal = RefusalForm::Status,
      .handler =
          [](BookContext& book) {
            return entityReply(freshTenantMaterialJson(book.db(), callerPointId(book.db(), book.scope()), {}));
          },
      .sample = [](const SampleIds& ids) { return SampleRequest{"/api/material/create" + tenantPart(ids), nullptr}; },
  }));
  // Insert and update name no tenant: it is the chosen role's (X-Tenant-ID).
  area.routes.push_back(bookRoute({
      .method = "POST",
      .pattern = "/api/material/insert",
      .mode = Mode::Write,
      .tenant = TenantSource::unnamed(),
      .permission = kGoodsWrite,
      .alsoPermitted = {kServicesWrite},
      .refusal = RefusalForm::Envelope,
      .handler =
          [](BookContext& book) {
            auto& db = book.db();
            const auto values = valuesFromBody(book);
            requireKindPermission(book, kindOfGroup(db, values.groupCode), kGoodsWrite, kServicesWrite);
            if (readHolding(db, values.code)) throw Refusal(409, msg::kMaterialCodeTaken);
            insertHolding(db, values, isoLocal(book.now()), callerPointId(db, book.scope()));
            recordChange(book, {"material.insert", 0, std::nullopt, nullptr, materialFields(db, values.code)});
            return holdingReply(db, values.code);
          },
      .sample = [](const SampleIds& ids) {
        return SampleRequest{"/api/material/insert", sampleMaterial("NEW-" + ids.materialCode, ids.materialGroupCode)};
      },
  }));
  area.routes.push_back(bookRoute({
      .method = "POST",
      .pattern = "/api/material/update",
      .mode = Mode::Write,
      .tenant = TenantSource::unnamed(),
      .permission = kGoodsWrite,
      .alsoPermitted = {kServicesWrite},
      .refusal = RefusalForm::Envelope,
      .handler =
          [](BookContext& book) {
            auto& db = book.db();
            const auto values = valuesFromBody(book);
            const auto held = readHolding(db, values.code);
            if (!held) throw Refusal(404, msg::kMaterialNotFound);
            // Both the kind it has and the kind it is moved to.
            requireKindPermission(book, kindOfGroup(db, held->values.groupCode), kGoodsWrite, kServicesWrite);
            requireKindPermission(book, kindOfGroup(db, values.groupCode), kGoodsWrite, kServicesWrite);
            const auto before = materialFields(db, values.code);
            updateHolding(db, values);
            recordChange(book, {"material.update", 0, std::nullopt, before, materialFields(db, values.code)});
            return holdingReply(db, values.code);
          },
      .sample = [](const SampleIds& ids) {
        return SampleRequest{"/api/material/update", sampleMaterial(ids.materialCode, ids.materialGroupCode)};
      },
  }));
  area.routes.push_back(bookRoute({
      .method = "GET",
      .pattern = R"(/api/material/delete/(.+)/([^/]+))",
      .mode = Mode::Write,
      .tenant = TenantSource::path(2),
      .permission = kGoodsDelete,
      .alsoPermitted = {kServicesDelete},
      .refusal = RefusalForm::Status,
      .handler = remove,
      .sample = [](const SampleIds& ids) {
        return SampleRequest{"/api/material/delete/" + ids.materialCode + tenantPart(ids), nullptr};
      },
  }));
  area.routes.push_back(bookRoute({
      .method = "GET",
      .pattern = R"(/api/material/checkexists/(.+)/([^/]+)/([^/]+))",
      .mode = Mode::Read,
      .tenant = TenantSource::path(2),
      .permission = kPermission,
      .alsoPermitted = kAlsoPermitted,
      .refusal = RefusalForm::Status,
      .perMinute = kChecksPerMinute,
      .handler = check,
      .sample = [](const SampleIds& ids) {
        return SampleRequest{"/api/material/checkexists/" + ids.materialCode + tenantPart(ids) + "/0", nullptr};
      },
  }));
  area.routes.push_back(bookRoute({
      .method = "GET",
      .pattern = R"(/api/material/refresh/(.+)/([^/]+))",
      .mode = Mode::Read,
      .tenant = TenantSource::path(2),
      .permission = kPermission,
      .alsoPermitted = kAlsoPermitted,
      .refusal = RefusalForm::Status,
      .handler = refresh,
      .sample = [](const SampleIds& ids) {
        return SampleRequest{"/api/material/refresh/" + ids.materialCode + tenantPart(ids), nullptr};
      },
  }));
  return area;
}

}  // namespace kez::server
