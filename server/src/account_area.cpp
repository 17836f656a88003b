// Accounts of the chart: insert, update and refresh, each in the tenant the
// request names; and the account tree, one level a request.

#include <string>
#include <unordered_map>

#include "account_store.h"
#include "areas.h"
#include "audit_trail.h"
#include "book_dispatch.h"
#include "book_store.h"
#include "counted_lines.h"
#include "json_input.h"
#include "messages.h"
#include "voucher_store.h"

namespace kez::server {

namespace {

constexpr const char* kPermission = "accounting_code.read";
constexpr const char* kWrite = "accounting_code.write";
constexpr std::size_t kCodeBytes = 100;
constexpr std::size_t kNameBytes = 400;
constexpr std::size_t kDescriptionBytes = 4000;

// An integer key the client may send as null (read as 0).
// The account a save sends, checked against the chart: the level, the parent
// one level up, the group (a level-1 account's own, a deeper one's from its
// level-1 ancestor) and the code unique under the parent.
Account accountFromBody(BookContext& book, long long id) {
  const auto& body = book.body();
  auto& db = book.db();
  Account a;
  a.id = id;
  a.code = trimmed(optionalString(body, "accountCode", kCodeBytes));
  a.name = trimmed(optionalString(body, "accountName", kNameBytes));
  a.level = requireInt(body, "accountTypeCode");
  a.parentId = optionalInt(body, "parentAccountID", 0);
  a.formalType = optionalInt(body, "formalType", 0);
  a.relatedObjCode = optionalInt(body, "relatedObjCode", 0);
  a.description = optionalString(body, "description", kDescriptionBytes);
  a.groupCode = optionalInt(body, "accountGroupCode", 0);
  a.stateCode = optionalInt(body, "accountStateCode", 0);
  if (a.code.empty()) throw Refusal(400, msg::kAccountCodeEmpty);
  if (a.name.empty()) throw Refusal(400, msg::kAccountNameEmpty);
  if (a.level < 1 || a.level > 4) throw Refusal(400, msg::kAccountLevelInvalid);
  if (a.stateCode < 0 || a.stateCode > 4) throw Refusal(400, msg::kAccountStateInvalid);
  if (a.level == 1) {
    a.parentId = 0;
    if (!readAccountGroup(db, a.groupCode)) throw Refusal(400, msg::kAccountGroupRequired);
  } else {
    const auto parent = a.parentId != 0 ? readAccount(db, a.parentId) : std::nullopt;
    if (!parent || parent->level != a.level - 1) throw Refusal(400, msg::kAccountParentInvalid);
    // Lines name only accounts without children; one with lines gets none.
    if ((id == 0 || readAccount(db, id)->parentId != a.parentId) && accountHasLines(db, a.parentId)) {
      throw Refusal(409, msg::kAccountParentHasLines);
    }
    a.groupCode = parent->groupCode;
  }
  const auto taken = accountWithCode(db, a.parentId, a.code);
  if (taken && *taken != a.id) throw Refusal(409, msg::kAccountCodeTaken);
  return a;
}

Reply accountReply(TenantDb& db, long long id) { return entityReply(accountJson(db, *readAccount(db, id))); }

// A stored account's fields as the audit trail compares them.
Json accountFields(TenantDb& db, long long id) { return trailFields(accountJson(db, *readAccount(db, id))); }

Json sampleAccount(const SampleIds& ids, long long accountId, const std::string& code) {
  return Json{{"accountID", accountId},
              {"accountCode", code},
              {"accountName", "حساب"},
              {"accountTypeCode", 1},
              {"tenantID", ids.tenantId},
              {"parentAccountID", 0},
              {"formalType", 0},
              {"relatedObjCode", 0},
              {"description", ""},
              {"accountGroupCode", ids.accountGroupCode},
              {"accountStateCode", 1},
              {"parentAccountingCode", nullptr},
              {"accountingCodeGroup", nullptr}};
}

// One level of the tree: the groups, a group's level-1 accounts, or an
// account's children.
Reply treeLevel(BookContext& book) {
  const auto& body = book.body();
  auto& db = book.db();
  const long long fiscalYearId = requireInt(body, "fiscalYearID");
  if (!readFiscalYear(db, fiscalYearId)) throw Refusal(404, msg::kFiscalYearNotFound);
  std::vector<AccountNodeRow> nodes;
  // The book's lines by the one rule of the browse and the balance sheet.
  const CountedLines lines(LineFilter{.fiscalYearId = fiscalYearId});
  std::unordered_map<long long, Turnover> sums;
  if (!body.contains("nodeCode") || body["nodeCode"].is_null()) {
    nodes = groupNodes(db);
    sums = groupTurnover(db, lines);
  } else {
    const long long code = requireInt(body, "nodeCode");
    if (requireBool(body, "nodeType")) {
      if (!readAccount(db, code)) throw Refusal(404, msg::kAccountNotFound);
      nodes = accountNodesUnder(db, code);
    } else {
      if (!readAccountGroup(db, code)) throw Refusal(404, msg::kGroupNotFound);
      nodes = accountNodesOfGroup(db, code);
    }
    sums = subtreeTurnover(db, lines);
  }
  Json list = Json::array();
  for (const auto& node : nodes) {
    auto record = accountNodeJson(db.tenant(), fiscalYearId, node);
    if (const auto it = sums.find(node.nodeCode); it != sums.end()) {
      record["sumDebit"] = it->second.debit;
      record["sumCredit"] = it->second.credit;
    }
    list.push_back(std::move(record));
  }
  return entityReply(std::move(list));
}

}  // namespace

Area accountArea() {
  Area area{"accounts", Envelope::Entity, {}};
  area.routes.push_back(bookRoute({
      .method = "POST",
      .pattern = "/api/account/insert",
      .mode = Mode::Write,
      .tenant = TenantSource::body("tenantID"),
      .permission = kWrite,
      .refusal = RefusalForm::Envelope,
      .handler =
          [](BookContext& book) {
            const auto account = accountFromBody(book, 0);
            const long long id = insertAccount(book.db(), account);
            recordChange(book, {"account.insert", id, std::nullopt, nullptr, accountFields(book.db(), id)});
            return accountReply(book.db(), id);
          },
      .sample = [](const SampleIds& ids) {
        return SampleRequest{"/api/account/insert", sampleAccount(ids, 0, "99")};
      },
  }));
  area.routes.push_back(bookRoute({
      .method = "POST",
      .pattern = "/api/account/update",
      .mode = Mode::Write,
      .tenant = TenantSource::body("tenantID"),
      .permission = kWrite,
      .refusal = RefusalForm::Envelope,
      .handler =
          [](BookContext& book) {
            const long long id = requireInt(book.body(), "accountID");
            const auto old = readAccount(book.db(), id);
            if (!old) throw Refusal(404, msg::kAccountNotFound);
            const auto account = accountFromBody(book, id);
            if ((account.level != old->level || account.parentId != old->parentId) &&
                accountHasChildren(book.db(), id)) {
              throw Refusal(409, msg::kAccountHasChildren);
            }
            if ((account.level != old->level || account.parentId != old->parentId) &&
                accountHasLines(book.db(), id)) {
              throw Refusal(409, msg::kAccountHasLines);
            }
            const auto before = trailFields(accountJson(book.db(), *old));
            updateAccount(book.db(), account);
            recordChange(book, {"account.update", id, std::nullopt, before, accountFields(book.db(), id)});
            return accountReply(book.db(), id);
          },
      .sample = [](const SampleIds& ids) {
        return SampleRequest{"/api/account/update", sampleAccount(ids, ids.accountId, "98")};
      },
  }));
  // Id 0: null (the form then shows a fresh record to insert).
  area.routes.push_back(bookRoute({
      .method = "GET",
      .pattern = R"(/api/account/refresh/([^/]+)/([^/]+))",
      .mode = Mode::Read,
      .tenant = TenantSource::path(2),
      .permission = kPermission,
      .refusal = RefusalForm::Status,
      .handler =
          [](BookContext& book) {
            const long long id = pathId(book, 1);
            if (id == 0) return entityReply(nullptr);
            if (!readAccount(book.db(), id)) throw Refusal(404, msg::kAccountNotFound);
            return accountReply(book.db(), id);
          },
      .sample = [](const SampleIds& ids) {
        return SampleRequest{"/api/account/refresh/" + std::to_string(ids.accountId) + "/" + std::to_string(ids.tenantId), nullptr};
      },
  }));
  area.routes.push_back(bookRoute({
      .method = "POST",
      .pattern = "/api/accvoucher/browstree",
      .mode = Mode::Read,
      .tenant = TenantSource::body("tenantID"),
      .permission = kPermission,
      .alsoPermitted = {"accounting_voucher.read", "brows_accounts.show"},
      .refusal = RefusalForm::Status,
      .handler = treeLevel,
      .sample = [](const SampleIds& ids) {
        return SampleRequest{"/api/accvoucher/browstree",
                             Json{{"queryParam", ""}, {"tenantID", ids.tenantId}, {"fiscalYearID", ids.fiscalYearId},
                                  {"nodeCode", ids.accountId}, {"nodeType", true}}};
      },
  }));
  return area;
}

}  // namespace kez::server
