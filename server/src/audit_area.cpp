// The audit trail of a company: its records, newest first, a page at a time.

#include <string>

#include "areas.h"
#include "audit_trail.h"
#include "book_dispatch.h"
#include "counted_lines.h"
#include "json_input.h"
#include "messages.h"

namespace kez::server {

namespace {

constexpr const char* kPermission = "audit_trail.read";
// Used when the body has no pageSize; kMaxPage is the largest size a request may ask for.
constexpr long long kDefaultPage = 50;
constexpr long long kMaxPage = 500;
constexpr const char* kBadPageSize = "اندازه صفحه تاریخچه باید از ۱ تا ۵۰۰ باشد.";
constexpr const char* kBadEntity = "نوع رکورد برای تاریخچه شناخته نیست.";
constexpr const char* kBadCursor = "ادامه تاریخچه نامعتبر است؛ تاریخچه را از نو بخوانید.";

// An absent key and an explicit null both mean "no filter". Any other value must pass requireInt.
std::optional<long long> optionalId(const nlohmann::json& body, const char* key) {
  if (!body.contains(key) || body[key].is_null()) return std::nullopt;
  return requireInt(body, key);
}

// Builds the filter from the request body, refusing with status 400 on the first field that breaks
// a rule.
TrailFilter requestTrailFilter(BookContext& book) {
  const auto& body = book.body();
  TrailFilter f;
  f.fromDay = filterDay(body, "fromDate", msg::kFilterBadDate);
  f.toDay = filterDay(body, "toDate", msg::kFilterBadDate);
  f.userId = optionalId(body, "userID");
  if (body.contains("entity") && !body["entity"].is_null()) {
    f.entity = requireString(body, "entity", 40);
    if (!isTrailEntity(*f.entity)) throw Refusal(400, kBadEntity);
  }
  f.entityId = optionalId(body, "entityID");
  // An entity id means nothing without its entity, so entityID alone is refused.
  if (f.entityId && !f.entity) throw Refusal(400, kBadEntity);
  f.voucherId = optionalId(body, "voucherID");
  f.pageSize = optionalInt(body, "pageSize", kDefaultPage);
  // The size must be from 1 to kMaxPage: 0 and 501 are refused, and 500 is accepted.
  if (f.pageSize < 1 || f.pageSize > kMaxPage) throw Refusal(400, kBadPageSize);
  // The cursor comes back as the nextCursor text of an earlier page. It must be all digits and at
  // least 1: "120" gives before = 120, while "12x" stops with used = 2 and is refused. stoll's
  // invalid_argument and out_of_range are both logic_errors, so a non-number or an overflowing one
  // gets the same refusal.
  if (body.contains("cursor") && !body["cursor"].is_null()) {
    const auto text = requireString(body, "cursor", 20);
    try {
      std::size_t used = 0;
      f.before = std::stoll(text, &used);
      if (used != text.size() || *f.before < 1) throw Refusal(400, kBadCursor);
    } catch (const std::logic_error&) {
      throw Refusal(400, kBadCursor);
    }
  }
  return f;
}

}  // namespace

Area auditArea() {
  Area area{"audit trail", Envelope::Entity, {}};
  // A read-only route: the tenant is taken from the body's tenantID, and the caller needs the
  // audit_trail.read permission.
  area.routes.push_back(bookRoute({
      .method = "POST",
      .pattern = "/api/audittrail",
      .mode = Mode::Read,
      .tenant = TenantSource::body("tenantID"),
      .permission = kPermission,
      .refusal = RefusalForm::Status,
      .handler = [](BookContext& book) { return entityReply(trailPage(book.db(), requestTrailFilter(book))); },
      .sample =
          [](const SampleIds& ids) {
            // The example request asks for a voucher's trail, one page of 50.
            return SampleRequest{"/api/audittrail",
                                 Json{{"tenantID", ids.tenantId}, {"voucherID", ids.voucherId}, {"pageSize", 50}}};
          },
  }));
  return area;
}

}  // namespace kez::server
