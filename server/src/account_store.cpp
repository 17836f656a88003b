#include "account_store.h"

#include "book_store.h"
#include "search_text.h"

namespace kez::server {

namespace {

constexpr const char* kColumns =
    "account_id, account_code, account_name, account_type_code, COALESCE(parent_account_id, 0), formal_type, "
    "related_obj_code, description, account_group_code, account_state_code, path";

std::string searchOf(const Account& account) {
  return searchColumn({account.code, account.name, account.description});
}

}  // namespace

std::string numericCodeOrder(const std::string& code) {
  const std::string digits = "LTRIM(" + code + ", '0')";
  return "LENGTH(" + digits + "), " + digits;
}

std::optional<Account> readAccount(TenantDb& db, long long id) {
  Account a;
  db.once(std::string("SELECT ") + kColumns + " FROM accounting_codes WHERE tenant_id = :tenant AND account_id = :id"),
      soci::into(a.id), soci::into(a.code), soci::into(a.name), soci::into(a.level), soci::into(a.parentId),
      soci::into(a.formalType), soci::into(a.relatedObjCode), soci::into(a.description), soci::into(a.groupCode),
      soci::into(a.stateCode), soci::into(a.path), soci::use(id, "id");
  if (!db.gotData()) return std::nullopt;
  return a;
}

Json accountJson(TenantDb& db, const Account& account) {
  return accountJson(
      db, account,
      [&db](long long parentId) {
        const auto parent = readAccount(db, parentId);
        return parent ? accountJson(db, *parent) : Json(nullptr);
      },
      [&db](long long groupCode) {
        const auto group = readAccountGroup(db, groupCode);
        return group ? accountGroupJson(db.tenant(), *group) : Json(nullptr);
      });
}

Json accountJson(TenantDb& db, const Account& account, const std::function<Json(long long)>& parentJson,
                 const std::function<Json(long long)>& groupJson) {
  Json record = Json::object();
  record["accountID"] = account.id;
  record["accountCode"] = account.code;
  record["accountName"] = account.name;
  record["accountTypeCode"] = account.level;
  record["tenantID"] = db.tenant();
  record["parentAccountID"] = account.parentId;
  record["formalType"] = account.formalType;
  record["relatedObjCode"] = account.relatedObjCode;
  record["description"] = account.description;
  record["accountGroupCode"] = account.groupCode;
  record["accountStateCode"] = account.stateCode;
  record["parentAccountingCode"] = account.parentId != 0 ? parentJson(account.parentId) : Json(nullptr);
  record["accountingCodeGroup"] = groupJson(account.groupCode);
  return record;
}

std::optional<long long> accountWithCode(TenantDb& db, long long parentId, const std::string& code) {
  long long id = 0;
  db.once("SELECT account_id FROM accounting_codes WHERE tenant_id = :tenant "
          "AND COALESCE(parent_account_id, 0) = :parent AND account_code = :code"),
      soci::into(id), soci::use(parentId, "parent"), soci::use(code, "code");
  if (!db.gotData()) return std::nullopt;
  return id;
}

bool accountHasChildren(TenantDb& db, long long id) {
  int n = 0;
  db.once("SELECT COUNT(*) FROM accounting_codes WHERE tenant_id = :tenant AND parent_account_id = :id"),
      soci::into(n), soci::use(id, "id");
  return n > 0;
}

bool groupHasAccounts(TenantDb& db, long long groupCode) {
  int n = 0;
  db.once("SELECT COUNT(*) FROM accounting_codes WHERE tenant_id = :tenant AND account_group_code = :code"),
      soci::into(n), soci::use(groupCode, "code");
  return n > 0;
}

long long insertAccount(TenantDb& db, Account a) {
  const auto search = searchOf(a);
  std::string parentPath = "/";
  soci::indicator parentInd = soci::i_null;
  if (a.parentId != 0) {
    parentInd = soci::i_ok;
    parentPath = readAccount(db, a.parentId)->path;
  }
  long long id = 0;
  db.once("INSERT INTO accounting_codes (tenant_id, account_code, account_name, account_type_code, "
          "parent_account_id, formal_type, related_obj_code, description, account_group_code, account_state_code, "
          "search_text) VALUES (:tenant, :code, :name, :level, :parent, :formal, :related, :description, :grp, "
          ":state, :search) RETURNING account_id"),
      soci::into(id), soci::use(a.code, "code"), soci::use(a.name, "name"), soci::use(a.level, "level"),
      soci::use(a.parentId, parentInd, "parent"), soci::use(a.formalType, "formal"),
      soci::use(a.relatedObjCode, "related"), soci::use(a.description, "description"), soci::use(a.groupCode, "grp"),
      soci::use(a.stateCode, "state"), soci::use(search, "search");
  const auto path = parentPath + std::to_string(id) + "/";
  db.once("UPDATE accounting_codes SET path = :path WHERE tenant_id = :tenant AND account_id = :id"),
      soci::use(path, "path"), soci::use(id, "id");
  return id;
}

void updateAccount(TenantDb& db, const Account& a) {
  const auto search = searchOf(a);
  const auto old = readAccount(db, a.id);
  std::string path = old->path;
  if (old->parentId != a.parentId) {
    path = (a.parentId != 0 ? readAccount(db, a.parentId)->path : std::string("/")) + std::to_string(a.id) + "/";
  }
  soci::indicator parentInd = a.parentId != 0 ? soci::i_ok : soci::i_null;
  db.once("UPDATE accounting_codes SET account_code = :code, account_name = :name, account_type_code = :level, "
          "parent_account_id = :parent, formal_type = :formal, related_obj_code = :related, "
          "description = :description, account_group_code = :grp, account_state_code = :state, path = :path, "
          "search_text = :search WHERE tenant_id = :tenant AND account_id = :id"),
      soci::use(a.code, "code"), soci::use(a.name, "name"), soci::use(a.level, "level"),
      soci::use(a.parentId, parentInd, "parent"), soci::use(a.formalType, "formal"),
      soci::use(a.relatedObjCode, "related"), soci::use(a.description, "description"), soci::use(a.groupCode, "grp"),
      soci::use(a.stateCode, "state"), soci::use(path, "path"), soci::use(search, "search"), soci::use(a.id, "id");
  if (old->groupCode != a.groupCode) {
    // The subtree is the prefix range of the path; ids hold no LIKE wildcards.
    const auto under = path + "%";
    db.once("UPDATE accounting_codes SET account_group_code = :grp WHERE tenant_id = :tenant AND path LIKE :under"),
        soci::use(a.groupCode, "grp"), soci::use(under, "under");
  }
}

Json accountNodeJson(long long tenantId, long long fiscalYearId, const AccountNodeRow& node) {
  Json record = Json::object();
  record["nodeCode"] = node.nodeCode;
  record["tenantID"] = tenantId;
  record["fiscalYearID"] = fiscalYearId;
  record["nodeType"] = node.account;
  record["accountCode"] = node.code;
  record["accountName"] = node.name;
  record["fullAccountCode"] = node.fullCode;
  record["fullAccountName"] = node.fullName;
  record["accountDescription"] = node.description;
  record["nodeLevel"] = node.level;
  record["hasChild"] = node.hasChild;
  // The tree fills in the sums of the book's lines; 0 without any.
  record["sumDebit"] = 0.0;
  record["sumCredit"] = 0.0;
  return record;
}

std::vector<AccountNodeRow> groupNodes(TenantDb& db) {
  std::vector<AccountNodeRow> out;
  AccountNodeRow row;
  int children = 0;
  soci::statement st =
      (db.prepare("SELECT g.code, g.account_group_name, g.description, "
                  "(SELECT COUNT(*) FROM accounting_codes a WHERE a.tenant_id = g.tenant_id "
                  "AND a.account_group_code = g.code AND a.account_type_code = 1) "
                  "FROM accounting_code_groups g WHERE g.tenant_id = :tenant ORDER BY g.code"),
       soci::into(row.nodeCode), soci::into(row.name), soci::into(row.description), soci::into(children));
  st.execute();
  while (st.fetch()) {
    row.account = false;
    row.level = 0;
    row.code = std::to_string(row.nodeCode);
    row.fullCode = row.code;
    row.fullName = row.name;
    row.hasChild = children > 0;
    out.push_back(row);
  }
  return out;
}

namespace {

// One level of accounts: those the condition picks, by code, with the full
// code and name of their parent before their own.
std::vector<AccountNodeRow> accountNodes(TenantDb& db, const std::string& condition, long long value,
                                         const std::string& parentCode, const std::string& parentName) {
  std::vector<AccountNodeRow> out;
  AccountNodeRow row;
  int children = 0;
  soci::statement st =
      (db.prepare("SELECT a.account_id, a.account_type_code, a.account_code, a.account_name, a.description, "
                  "(SELECT COUNT(*) FROM accounting_codes c WHERE c.tenant_id = a.tenant_id "
                  "AND c.parent_account_id = a.account_id) "
                  "FROM accounting_codes a WHERE a.tenant_id = :tenant AND " +
                  condition + " ORDER BY " + numericCodeOrder("a.account_code") + ", a.account_id"),
       soci::into(row.nodeCode), soci::into(row.level), soci::into(row.code), soci::into(row.name),
       soci::into(row.description), soci::into(children), soci::use(value, "value"));
  st.execute();
  while (st.fetch()) {
    row.account = true;
    row.fullCode = parentCode.empty() ? row.code : parentCode + "/" + row.code;
    row.fullName = parentName.empty() ? row.name : parentName + " - " + row.name;
    row.hasChild = children > 0;
    out.push_back(row);
  }
  return out;
}

}  // namespace

std::vector<AccountNodeRow> accountNodesOfGroup(TenantDb& db, long long groupCode) {
  return accountNodes(db, "a.account_group_code = :value AND a.account_type_code = 1", groupCode, "", "");
}

std::vector<AccountNodeRow> accountNodesUnder(TenantDb& db, long long parentId) {
  // The parent's full code and name: its chain, at most three reads.
  std::string code, name;
  for (auto at = readAccount(db, parentId); at; at = at->parentId ? readAccount(db, at->parentId) : std::nullopt) {
    code = code.empty() ? at->code : at->code + "/" + code;
    name = name.empty() ? at->name : at->name + " - " + name;
  }
  return accountNodes(db, "a.parent_account_id = :value", parentId, code, name);
}

}  // namespace kez::server
