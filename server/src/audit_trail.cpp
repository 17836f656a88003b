/*
 * Writes and reads the company audit trail and the user event log. Callers pass before and after
 * field sets. changedFields turns each pair into its list of differing fields; recordChanges drops
 * changes where nothing differs and inserts the rest in batches. trailPage reads one page newest
 * first, using record_id as the cursor. It then adds each record's voucher number and fiscal year,
 * and a label for every account an accountID change names. User events go to their own table
 * through the request's plain session, with no company.
 */
#include "audit_trail.h"

#include <algorithm>
#include <map>
#include <set>

#include "account_store.h"
#include "counted_lines.h"
#include "messages.h"
#include "nullable_column.h"
#include "org_store.h"
#include "voucher_store.h"

namespace kez::server {

namespace {

// The entity names a filter may use. A record's entity column is the part of its kind before the
// dot.
const std::set<std::string>& trailEntities() {
  static const std::set<std::string> entities{"voucher", "line",     "account", "group",
                                              "book",    "material", "balance", "invoice"};
  return entities;
}

// Takes "voucher.update" to "voucher". A kind with no dot is kept whole, since find gives npos and
// substr then reads to the end.
std::string entityOf(const std::string& kind) { return kind.substr(0, kind.find('.')); }

Json optionalText(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

// The records of many changes, many rows a statement (as voucher lines are
// stored: 50 rows kept a batch near its fastest on both engines).
void insertRecords(TenantDb& db, const TrailAuthor& author, const std::vector<const TrailChange*>& changes,
                   const std::vector<std::string>& texts) {
  auto position = Nullable<long long>::of(author.positionId);
  constexpr std::size_t kRowsAStatement = 50;
  // Each pass writes at most 50 rows: 120 changes take three statements, with 50, 50 and 20 rows.
  for (std::size_t from = 0; from < changes.size(); from += kRowsAStatement) {
    const std::size_t to = std::min(changes.size(), from + kRowsAStatement);
    std::string text =
        "INSERT INTO audit_trail (tenant_id, recorded_at, user_id, username, position_id, address, kind, entity, "
        "entity_id, voucher_id, changes) SELECT :tenant, :at, :user, :username, :position, :address, x.column1, "
        "x.column2, x.column3, x.column4, x.column5 FROM (VALUES ";
    // Placeholder names restart at 0 in each batch, so the k-th row of a batch binds :k<k>, :e<k>,
    // :i<k>, :v<k> and :c<k>. The CASTs give the VALUES columns their types, and the SELECT reads
    // them by the default names column1 to column5.
    for (std::size_t i = from; i < to; ++i) {
      const auto k = std::to_string(i - from);
      text += (i == from ? "(" : ", (") + std::string("CAST(:k") + k + " AS TEXT), CAST(:e" + k + " AS TEXT), CAST(:i" +
              k + " AS BIGINT), CAST(:v" + k + " AS BIGINT), CAST(:c" + k + " AS TEXT))";
    }
    text += ") AS x";
    const std::size_t count = to - from;
    // SOCI binds by reference, so these vectors hold each bound value until execute. They are
    // sized before any binding, so no reallocation moves an element that is already bound.
    std::vector<std::string> entities(count);
    std::vector<Nullable<long long>> vouchers(count), ids(count);
    auto st = db.statement(text);
    st.exchange(soci::use(author.at, "at"));
    st.exchange(soci::use(author.userId, "user"));
    st.exchange(soci::use(author.username, "username"));
    st.exchange(soci::use(position.value, position.ind, "position"));
    st.exchange(soci::use(author.address, "address"));
    for (std::size_t i = 0; i < count; ++i) {
      const auto& change = *changes[from + i];
      const auto k = std::to_string(i);
      entities[i] = entityOf(change.kind);
      vouchers[i] = Nullable<long long>::of(change.voucherId);
      // An entity id of 0 (a record known by a code) is stored as NULL.
      ids[i] = Nullable<long long>::of(change.entityId != 0 ? std::optional<long long>(change.entityId) : std::nullopt);
      st.exchange(soci::use(change.kind, "k" + k));
      st.exchange(soci::use(entities[i], "e" + k));
      st.exchange(soci::use(ids[i].value, ids[i].ind, "i" + k));
      st.exchange(soci::use(vouchers[i].value, vouchers[i].ind, "v" + k));
      // texts runs parallel to changes, so the same from + i picks the JSON text that goes with
      // this change.
      st.exchange(soci::use(texts[from + i], "c" + k));
    }
    st.define_and_bind();
    st.execute(true);
  }
}

// "1/01/001 صندوق": an account's full code, its ancestors' codes first, and its name.
std::string accountLabel(TenantDb& db, long long accountId) {
  // Walks the account's path one segment at a time: an id is read between each pair of slashes.
  // "/3/17/" gives ids 3 and 17, and their codes joined as "code3/code17". An ancestor that cannot
  // be read shows its id instead. An unknown account yields only its id. A path that gives no code
  // falls back to the account's own code.
  const auto account = readAccount(db, accountId);
  if (!account) return std::to_string(accountId);
  std::string code;
  std::size_t start = 1;
  while (start < account->path.size()) {
    const auto end = account->path.find('/', start);
    if (end == std::string::npos) break;
    const long long id = std::stoll(account->path.substr(start, end - start));
    const auto part = id == accountId ? account : readAccount(db, id);
    code += (code.empty() ? "" : "/") + (part ? part->code : std::to_string(id));
    start = end + 1;
  }
  if (code.empty()) code = account->code;
  return code + " " + account->name;
}

}  // namespace

// A value that is not an object gives an empty object. Nested objects and arrays are left out, so
// only scalar fields are compared.
Json trailFields(const Json& record) {
  Json fields = Json::object();
  if (!record.is_object()) return fields;
  for (const auto& [key, value] : record.items()) {
    if (!value.is_object() && !value.is_array()) fields[key] = value;
  }
  return fields;
}

Json voucherFields(const Voucher& v) {
  return Json{{"voucherNumber", v.number},
              {"voucherDateTime", optionalText(v.date)},
              {"description", v.description},
              {"longDescription", v.longDescription},
              {"voucherType", v.type},
              {"reality", v.reality},
              {"certainedDateTime", optionalText(v.certainedAt)},
              {"deletedDateTime", optionalText(v.deletedAt)}};
}

Json lineFields(const VoucherLine& line) {
  return Json{{"lineNumber", line.number},
              {"accountID", line.accountId},
              {"lineDescription", line.description},
              {"debit", line.debit},
              {"credit", line.credit},
              {"lineDateTime", optionalText(line.date)},
              {"referToLineGroup", line.referToLineGroup}};
}

// A field missing from one side counts as null, so a missing field and a null one compare equal.
// before {"a":1,"b":2} and after {"a":1,"b":3,"c":4} give [["b",2,3],["c",null,4]]. When before is
// null, only the second loop runs, and every field of after is compared with null.
Json changedFields(const Json& before, const Json& after) {
  static const Json none;
  const auto valueIn = [](const Json& fields, const std::string& key) -> const Json& {
    if (!fields.is_object()) return none;
    const auto it = fields.find(key);
    return it == fields.end() ? none : *it;
  };
  Json changes = Json::array();
  const auto compare = [&](const std::string& key) {
    const Json& was = valueIn(before, key);
    const Json& is = valueIn(after, key);
    if (was != is) changes.push_back(Json::array({key, was, is}));
  };
  if (before.is_object()) {
    for (const auto& item : before.items()) compare(item.key());
  }
  if (after.is_object()) {
    for (const auto& item : after.items()) {
      if (!before.is_object() || !before.contains(item.key())) compare(item.key());
    }
  }
  return changes;
}

void recordChange(BookContext& book, const TrailChange& change) { recordChanges(book, {change}); }

void recordChanges(BookContext& book, const std::vector<TrailChange>& changes) {
  // With keepAuditTrail off, nothing is written and the author is never built.
  if (!book.settings().keepAuditTrail) return;
  const TrailAuthor author{isoLocal(book.now()), book.caller().userId, book.caller().username, book.scope().positionId,
                           book.address()};
  recordChanges(book.db(), author, changes);
}

// kept holds pointers into changes, and texts runs parallel to it. Both are used before the
// function returns, while changes is still alive.
void recordChanges(TenantDb& db, const TrailAuthor& author, const std::vector<TrailChange>& changes) {
  std::vector<const TrailChange*> kept;
  std::vector<std::string> texts;
  kept.reserve(changes.size());
  texts.reserve(changes.size());
  for (const auto& change : changes) {
    auto fields = changedFields(change.before, change.after);
    if (fields.empty()) continue;
    kept.push_back(&change);
    texts.push_back(jsonText(fields));
  }
  if (!kept.empty()) insertRecords(db, author, kept, texts);
}

void recordUserEvent(RequestContext& ctx, const std::string& kind, std::optional<long long> userId,
                     const std::string& username) {
  // The user trail uses the request's plain session, not a tenant database, so its rows belong to
  // no company.
  if (!ctx.settings().keepAuditTrail) return;
  const auto at = isoLocal(ctx.now());
  const auto address = ctx.request().remote_addr;
  auto user = Nullable<long long>::of(userId);
  ctx.sql() << "INSERT INTO user_trail (recorded_at, user_id, username, address, kind) VALUES (:at, :user, "
               ":username, :address, :kind)",
      soci::use(at, "at"), soci::use(user.value, user.ind, "user"), soci::use(username, "username"),
      soci::use(address, "address"), soci::use(kind, "kind");
}

// The newest events come first by record_id, at most `limit` of them; a user with none gets an
// empty array.
Json userEvents(soci::session& sql, long long userId, long long limit) {
  std::string at, kind, address;
  soci::statement st =
      (sql.prepare << "SELECT recorded_at, kind, address FROM user_trail WHERE user_id = :u "
                      "ORDER BY record_id DESC LIMIT :n",
       soci::into(at), soci::into(kind), soci::into(address), soci::use(userId, "u"), soci::use(limit, "n"));
  st.execute();
  Json events = Json::array();
  while (st.fetch()) events.push_back(Json{{"recordedAt", at}, {"kind", kind}, {"address", address}});
  return events;
}

bool isTrailEntity(const std::string& entity) { return trailEntities().count(entity) > 0; }

Json trailPage(TenantDb& db, const TrailFilter& filter) {
  std::string text =
      "SELECT record_id, recorded_at, user_id, username, position_id, address, kind, entity, entity_id, voucher_id, "
      "changes FROM audit_trail WHERE tenant_id = :tenant";
  std::optional<std::string> afterTo;
  // Both bounds are compared as text. A whole last day is taken by asking for times before the day
  // after it, so times late on toDay still match.
  if (filter.fromDay) text += " AND recorded_at >= :fromday";
  if (filter.toDay) {
    afterTo = dayAfter(*filter.toDay);
    text += " AND recorded_at < :afterto";
  }
  if (filter.userId) text += " AND user_id = :user";
  if (filter.entity) text += " AND entity = :entity";
  if (filter.entityId) text += " AND entity_id = :entityid";
  if (filter.voucherId) text += " AND voucher_id = :voucher";
  if (filter.before) text += " AND record_id < :before";
  text += " ORDER BY record_id DESC LIMIT :limit";
  // One row more than a page is fetched; that extra row is how the code knows another page exists.
  const long long limit = filter.pageSize + 1;

  long long id = 0;
  std::string at, username, address, kind, entity, changes;
  Nullable<long long> user, position, entityId, voucherId;
  auto st = db.statement(text);
  if (filter.fromDay) st.exchange(soci::use(*filter.fromDay, "fromday"));
  if (afterTo) st.exchange(soci::use(*afterTo, "afterto"));
  if (filter.userId) st.exchange(soci::use(*filter.userId, "user"));
  if (filter.entity) st.exchange(soci::use(*filter.entity, "entity"));
  if (filter.entityId) st.exchange(soci::use(*filter.entityId, "entityid"));
  if (filter.voucherId) st.exchange(soci::use(*filter.voucherId, "voucher"));
  if (filter.before) st.exchange(soci::use(*filter.before, "before"));
  st.exchange(soci::use(limit, "limit"));
  st.exchange(soci::into(id));
  st.exchange(soci::into(at));
  st.exchange(soci::into(user.value, user.ind));
  st.exchange(soci::into(username));
  st.exchange(soci::into(position.value, position.ind));
  st.exchange(soci::into(address));
  st.exchange(soci::into(kind));
  st.exchange(soci::into(entity));
  st.exchange(soci::into(entityId.value, entityId.ind));
  st.exchange(soci::into(voucherId.value, voucherId.ind));
  st.exchange(soci::into(changes));
  st.define_and_bind();

  Json records = Json::array();
  std::set<long long> accounts;
  std::optional<long long> next;
  long long lastId = 0;
  if (st.execute(true)) {
    do {
      // The extra row is never returned. The cursor is the id of the last row returned, and the
      // next page asks for ids below it: with pageSize 2 and rows 9, 7 and 4, the page holds 9 and
      // 7, and nextCursor is "7".
      if (static_cast<long long>(records.size()) == filter.pageSize) {
        next = lastId;
        break;
      }
      Json list = Json::array();
      // The stored text is parsed without throwing. Entries that are not [field, before, after]
      // triples are skipped.
      for (const auto& change : Json::parse(changes, nullptr, false)) {
        if (!change.is_array() || change.size() != 3) continue;
        // Account ids on either side of an accountID change are collected, so each gets one label
        // below.
        if (change[0] == "accountID") {
          for (const auto& side : {change[1], change[2]}) {
            if (side.is_number_integer()) accounts.insert(side.get<long long>());
          }
        }
        list.push_back(Json{{"field", change[0]}, {"before", change[1]}, {"after", change[2]}});
      }
      records.push_back(Json{{"recordID", id},
                             {"recordedAt", at},
                             {"userID", user.json()},
                             {"username", username},
                             {"positionID", position.json()},
                             {"address", address},
                             {"kind", kind},
                             {"entity", entity},
                             {"entityID", entityId.json()},
                             {"voucherID", voucherId.json()},
                             {"changes", std::move(list)}});
      lastId = id;
    } while (st.fetch());
  }
  // Each record of a voucher or its line names the voucher's number and book,
  // for the reader to find it by.
  std::vector<long long> voucherIds;
  for (const auto& record : records) {
    if (record["voucherID"].is_number_integer()) voucherIds.push_back(record["voucherID"].get<long long>());
  }
  // The voucher ids are sorted and made unique, so each voucher is read once however many records
  // name it.
  std::sort(voucherIds.begin(), voucherIds.end());
  voucherIds.erase(std::unique(voucherIds.begin(), voucherIds.end()), voucherIds.end());
  std::map<long long, const Voucher*> byId;
  const auto vouchers = readVouchers(db, voucherIds);
  // byId points into vouchers, which lives until the function returns.
  for (const auto& v : vouchers) byId.emplace(v.id, &v);
  for (auto& record : records) {
    const auto found =
        record["voucherID"].is_number_integer() ? byId.find(record["voucherID"].get<long long>()) : byId.end();
    // A record with no voucher, or whose voucher could not be read, gets null number and fiscal
    // year.
    record["voucherNumber"] = found == byId.end() ? Json(nullptr) : Json(found->second->number);
    record["fiscalYearID"] = found == byId.end() ? Json(nullptr) : Json(found->second->fiscalYearId);
  }
  Json names = Json::object();
  // Labels are keyed by the account id as text, since JSON object keys are strings.
  for (long long account : accounts) names[std::to_string(account)] = accountLabel(db, account);
  return Json{{"records", std::move(records)},
              {"accounts", std::move(names)},
              {"nextCursor", next ? Json(std::to_string(*next)) : Json(nullptr)}};
}

}  // namespace kez::server
