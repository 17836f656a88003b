// Account groups: insert, update, delete and refresh, each in the tenant the
// request names.

#include <string>

#include "account_store.h"
#include "areas.h"
#include "audit_trail.h"
#include "book_dispatch.h"
#include "book_store.h"
#include "json_input.h"
#include "messages.h"

namespace kez::server {

namespace {

constexpr const char* kPermission = "accounting_code_group.read";
constexpr const char* kWrite = "accounting_code_group.write";
constexpr const char* kDelete = "accounting_code_group.delete";
constexpr std::size_t kNameBytes = 400;
constexpr std::size_t kDescriptionBytes = 4000;

// The group a save sends, checked.
AccountGroup groupFromBody(BookContext& book) {
  const auto& body = book.body();
  AccountGroup group;
  group.code = requireInt(body, "code");
  group.name = trimmed(optionalString(body, "accountGroupName", kNameBytes));
  group.entityType = requireInt(body, "entityType");
  group.description = optionalString(body, "description", kDescriptionBytes);
  if (group.name.empty()) throw Refusal(400, msg::kGroupNameEmpty);
  if (!isEntityType(group.entityType)) throw Refusal(400, msg::kGroupTypeInvalid);
  return group;
}

// The group to show first, or null when the tenant has none (the client then
// shows a fresh record to insert).
Json firstGroupJson(BookContext& book) {
  auto& db = book.db();
  const auto code = firstAccountGroup(db);
  if (!code) return nullptr;
  return accountGroupJson(db.tenant(), *readAccountGroup(db, *code));
}

}  // namespace

Area accountGroupArea() {
  Area area{"account groups", Envelope::Entity, {}};
  area.routes.push_back(bookRoute({
      .method = "POST",
      .pattern = "/api/accountgroup/insert",
      .mode = Mode::Write,
      .tenant = TenantSource::body("tenantID"),
      .permission = kWrite,
      .refusal = RefusalForm::Envelope,
      .handler =
          [](BookContext& book) {
            auto group = groupFromBody(book);
            group.code = insertAccountGroup(book.db(), group);
            recordChange(book, {"group.insert", group.code, std::nullopt, nullptr,
                                trailFields(accountGroupJson(book.db().tenant(), group))});
            return entityReply(accountGroupJson(book.db().tenant(), group));
          },
      .sample = [](const SampleIds& ids) {
        return SampleRequest{"/api/accountgroup/insert",
                             nlohmann::json{{"code", 0}, {"tenantID", ids.tenantId}, {"accountGroupName", "گروه"},
                                            {"entityType", 11}, {"description", ""}, {"accountingCodes", nullptr}}};
      },
  }));
  area.routes.push_back(bookRoute({
      .method = "POST",
      .pattern = "/api/accountgroup/update",
      .mode = Mode::Write,
      .tenant = TenantSource::body("tenantID"),
      .permission = kWrite,
      .refusal = RefusalForm::Envelope,
      .handler =
          [](BookContext& book) {
            const auto group = groupFromBody(book);
            const auto stored = readAccountGroup(book.db(), group.code);
            if (!stored) throw Refusal(404, msg::kGroupNotFound);
            updateAccountGroup(book.db(), group);
            recordChange(
                book,
                {"group.update", group.code, std::nullopt, trailFields(accountGroupJson(book.db().tenant(), *stored)),
                 trailFields(accountGroupJson(book.db().tenant(), *readAccountGroup(book.db(), group.code)))});
            return entityReply(accountGroupJson(book.db().tenant(), group));
          },
      .sample = [](const SampleIds& ids) {
        return SampleRequest{"/api/accountgroup/update",
                             nlohmann::json{{"code", ids.accountGroupCode}, {"tenantID", ids.tenantId},
                                            {"accountGroupName", "گروه"}, {"entityType", 12}, {"description", ""},
                                            {"accountingCodes", nullptr}}};
      },
  }));
  // Answers the group to show next (the first), or null.
  area.routes.push_back(bookRoute({
      .method = "GET",
      .pattern = R"(/api/accountgroup/delete/([^/]+)/([^/]+))",
      .mode = Mode::Write,
      .tenant = TenantSource::path(2),
      .permission = kDelete,
      .refusal = RefusalForm::Status,
      .handler =
          [](BookContext& book) {
            const long long code = pathId(book, 1);
            const auto stored = readAccountGroup(book.db(), code);
            if (!stored) throw Refusal(404, msg::kGroupNotFound);
            if (groupHasAccounts(book.db(), code)) throw Refusal(409, msg::kGroupHasAccounts);
            deleteAccountGroup(book.db(), code);
            recordChange(book, {"group.delete", code, std::nullopt,
                                trailFields(accountGroupJson(book.db().tenant(), *stored)), nullptr});
            return entityReply(firstGroupJson(book));
          },
      .sample = [](const SampleIds& ids) {
        return SampleRequest{"/api/accountgroup/delete/" + std::to_string(ids.accountGroupCode) + "/" + std::to_string(ids.tenantId),
                             nullptr};
      },
  }));
  // Code 0: the group to show first, or null when there is none.
  area.routes.push_back(bookRoute({
      .method = "GET",
      .pattern = R"(/api/accountgroup/refresh/([^/]+)/([^/]+))",
      .mode = Mode::Read,
      .tenant = TenantSource::path(2),
      .permission = kPermission,
      .refusal = RefusalForm::Status,
      .handler =
          [](BookContext& book) {
            const long long code = pathId(book, 1);
            if (code == 0) return entityReply(firstGroupJson(book));
            const auto group = readAccountGroup(book.db(), code);
            if (!group) throw Refusal(404, msg::kGroupNotFound);
            return entityReply(accountGroupJson(book.db().tenant(), *group));
          },
      .sample = [](const SampleIds& ids) {
        return SampleRequest{"/api/accountgroup/refresh/" + std::to_string(ids.accountGroupCode) + "/" + std::to_string(ids.tenantId),
                             nullptr};
      },
  }));
  return area;
}

}  // namespace kez::server
