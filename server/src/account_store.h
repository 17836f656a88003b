#pragma once

// The chart of accounts as stored, read and written through the tenant-bound
// handle, and the account's JSON form as the client reads it: every account
// sent carries its whole parent chain and its group.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "http_api.h"

namespace kez::server {

struct Account {
  long long id = 0;
  std::string code;
  std::string name;
  long long level = 0;     // 1 to 4
  long long parentId = 0;  // 0 at level 1
  long long formalType = 0;
  long long relatedObjCode = 0;
  std::string description;
  long long groupCode = 0;  // the level-1 ancestor's group at every level
  long long stateCode = 0;
  std::string path;  // "/<level-1 id>/.../<own id>/"
};

// The ORDER BY terms that sort account codes (a text column or expression)
// by their number: "2" before "10", leading zeros ignored. Codes that are not
// numbers fall in by length, then as text.
std::string numericCodeOrder(const std::string& code);

std::optional<Account> readAccount(TenantDb& db, long long id);
// The account with its parent chain and its group, as the client reads it.
Json accountJson(TenantDb& db, const Account& account);
// The same, with the parent's record and the group's from the caller (a
// reader of many accounts keeps them).
Json accountJson(TenantDb& db, const Account& account, const std::function<Json(long long)>& parentJson,
                 const std::function<Json(long long)>& groupJson);
// The id of the tenant's account with this code under this parent (0: level 1).
std::optional<long long> accountWithCode(TenantDb& db, long long parentId, const std::string& code);
bool accountHasChildren(TenantDb& db, long long id);
bool groupHasAccounts(TenantDb& db, long long groupCode);
// Stores a new account; parentId, level and groupCode must already be checked.
long long insertAccount(TenantDb& db, Account account);
// Writes the account's own fields; a level-1 account's group moves to its
// descendants too. The parent and the path change only for an account without
// children (the caller checks).
void updateAccount(TenantDb& db, const Account& account);

// One node of the account tree, sums included.
struct AccountNodeRow {
  long long nodeCode = 0;
  bool account = false;
  long long level = 0;
  std::string code;
  std::string name;
  std::string fullCode;
  std::string fullName;
  std::string description;
  bool hasChild = false;
};
Json accountNodeJson(long long tenantId, long long fiscalYearId, const AccountNodeRow& node);
std::vector<AccountNodeRow> groupNodes(TenantDb& db);
std::vector<AccountNodeRow> accountNodesOfGroup(TenantDb& db, long long groupCode);
std::vector<AccountNodeRow> accountNodesUnder(TenantDb& db, long long parentId);

}  // namespace kez::server
