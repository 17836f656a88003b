#pragma once

// The tenant's chart of accounts as the reports and the book closing read
// it: every account with its level, parent, group and entity type, its full
// code and name, in the tree's order.

#include <string>
#include <vector>

#include "http_api.h"

namespace kez::server {

// One account of the chart with what the reports show of it.
struct ChartRow {
  long long id = 0;
  long long level = 0;
  long long parentId = 0;
  std::string code;
  std::string name;
  std::string path;
  long long groupCode = 0;
  long long entityType = 0;
  bool hasChild = false;
  std::string fullCode;
  std::string fullName;
};

struct Chart {
  std::vector<ChartRow> accounts;  // in the order of their full codes
  struct Group {
    long long code = 0;
    std::string name;
    long long entityType = 0;
  };
  std::vector<Group> groups;  // by code
};

// The whole chart, each account after its ancestors, siblings by the number
// their code reads as, then by id.
Chart readChart(TenantDb& db);

}  // namespace kez::server
