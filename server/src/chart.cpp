/*
 * Reads a tenant's account groups and accounts into a Chart, then gives each account its child
 * flag, joined code and name, and puts the accounts in tree order. Groups are read first so that
 * each account can take its group's entity type. The accounts are indexed by id, so the parent
 * lookup and the path walk reach rows by position in the vector. The final sort builds a new
 * vector, so those positions no longer hold once it replaces the accounts.
 */
#include "chart.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "counted_lines.h"

namespace kez::server {

Chart readChart(TenantDb& db) {
  Chart chart;
  {
    Chart::Group g;
    // The fields of g are bound once and overwritten by each fetch, so every push_back copies the
    // current row.
    soci::statement st = (db.prepare("SELECT code, account_group_name, entity_type FROM accounting_code_groups "
                                     "WHERE tenant_id = :tenant ORDER BY code"),
                          soci::into(g.code), soci::into(g.name), soci::into(g.entityType));
    st.execute();
    while (st.fetch()) chart.groups.push_back(g);
  }
  std::unordered_map<long long, long long> groupType;
  for (const auto& g : chart.groups) groupType[g.code] = g.entityType;
  ChartRow a;
  long long parent = 0;
  // When parent_account_id is NULL, `parent` is left as it was, so the parentId is taken from the
  // indicator and not from `parent`.
  soci::indicator parentInd = soci::i_ok;
  soci::statement st = (db.prepare("SELECT a.account_id, a.account_type_code, a.parent_account_id, a.account_code, "
                                   "a.account_name, a.path, a.account_group_code FROM accounting_codes a "
                                   "WHERE a.tenant_id = :tenant"),
                        soci::into(a.id), soci::into(a.level), soci::into(parent, parentInd), soci::into(a.code),
                        soci::into(a.name), soci::into(a.path), soci::into(a.groupCode));
  st.execute();
  std::unordered_map<long long, std::size_t> at;
  while (st.fetch()) {
    a.parentId = parentInd == soci::i_ok ? parent : 0;
    // A group code with no group row gives entity type 0; count is checked first so that
    // operator[] never inserts a key.
    a.entityType = groupType.count(a.groupCode) ? groupType[a.groupCode] : 0;
    at[a.id] = chart.accounts.size();
    chart.accounts.push_back(a);
  }
  for (auto& row : chart.accounts) {
    // A parentId that names no fetched account, 0 included, marks nothing.
    if (const auto p = at.find(row.parentId); p != at.end()) chart.accounts[p->second].hasChild = true;
    // Path ids that name no fetched account are skipped. For example, path "1/5/9" with codes "1",
    // "01", "3" and names A, B, C gives fullCode "1/01/3" and fullName "A - B - C".
    for (long long id : pathIds(row.path)) {
      const auto up = at.find(id);
      if (up == at.end()) continue;
      const auto& ancestor = chart.accounts[up->second];
      row.fullCode += (row.fullCode.empty() ? "" : "/") + ancestor.code;
      row.fullName += (row.fullName.empty() ? "" : " - ") + ancestor.name;
    }
    if (row.fullCode.empty()) {
      row.fullCode = row.code;
      row.fullName = row.name;
    }
  }
  // The tree's order: each account after its ancestors, siblings by the
  // number their code reads as (as the account review lists them), then by id.
  auto numericKey = [](const std::string& code) {
    // Leading zeros are dropped, and the codes compare by length and then as text. So "9" (length
    // 1) sorts before "010" (trimmed "10", length 2), and "0" and "000" both become empty and sort
    // first.
    const auto digits = code.find_first_not_of('0');
    const std::string trimmed = digits == std::string::npos ? std::string() : code.substr(digits);
    return std::make_pair(trimmed.size(), trimmed);
  };
  using Key = std::vector<std::pair<std::pair<std::size_t, std::string>, long long>>;
  std::vector<std::pair<Key, std::size_t>> keys;
  for (std::size_t i = 0; i < chart.accounts.size(); ++i) {
    Key key;
    const auto& row = chart.accounts[i];
    for (long long id : pathIds(row.path)) {
      if (const auto up = at.find(id); up != at.end()) {
        key.emplace_back(numericKey(chart.accounts[up->second].code), chart.accounts[up->second].id);
      }
    }
    keys.emplace_back(std::move(key), i);
  }
  // Vectors compare element by element, so a key that is a prefix of another sorts before it. Rows
  // with equal keys keep their read order through the index in each pair's second.
  std::sort(keys.begin(), keys.end());
  std::vector<ChartRow> ordered;
  ordered.reserve(keys.size());
  for (const auto& k : keys) ordered.push_back(chart.accounts[k.second]);
  chart.accounts = std::move(ordered);
  return chart;
}

}  // namespace kez::server
