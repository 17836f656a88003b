#pragma once

// The audit trail: who changed what in a company's books, and what the
// changed fields held before and after. Every record is written by the
// transaction that makes the change, so a refused or rolled-back change
// leaves none; records are only ever added (the table refuses a change or a
// removal on both engines).
//
// A record's kind is its entity, a dot and what happened: "voucher.certify",
// "line.update", "account.insert". A user's own events (sign-in, a failed
// sign-in, a password change) belong to no company and are kept apart from
// every company's trail.

#include <optional>
#include <string>
#include <vector>

#include "http_api.h"

namespace kez::server {

struct Voucher;
struct VoucherLine;

// The fields of a record the trail compares: its top-level values that are
// not records or lists.
Json trailFields(const Json& record);
Json voucherFields(const Voucher& voucher);
Json lineFields(const VoucherLine& line);

// The fields that differ between two sets of fields, in the order they come
// (before's first, then those only after has), as [[field, before, after]...].
// A side that is null (a record added or removed) holds null in every field.
Json changedFields(const Json& before, const Json& after);

struct TrailChange {
  std::string kind;        // "voucher.update"
  long long entityId = 0;  // 0 for a record known by a code (a material)
  // The voucher a voucher or line change belongs to, so that a voucher's
  // trail shows its lines' changes too.
  std::optional<long long> voucherId;
  Json before;  // the fields before; null for a record added
  Json after;   // the fields after; null for a record removed
};

// Who made changes, when and from where.
struct TrailAuthor {
  std::string at;  // ISO local date-time
  long long userId = 0;
  std::string username;
  std::optional<long long> positionId;
  std::string address;
};

// Records changes to the request's company, in its transaction, unless the
// server keeps no trail. A change whose fields are all as they were (a save
// of what was stored) leaves no record.
void recordChange(BookContext& book, const TrailChange& change);
void recordChanges(BookContext& book, const std::vector<TrailChange>& changes);
// The same for work outside a request (the demo company's history).
void recordChanges(TenantDb& db, const TrailAuthor& author, const std::vector<TrailChange>& changes);

// Records a user's own event outside any company: userId is empty for a
// sign-in under a name that no user has.
void recordUserEvent(RequestContext& ctx, const std::string& kind, std::optional<long long> userId,
                     const std::string& username);

// The user's own events, newest first, at most `limit`:
// [{"recordedAt", "kind", "address"}...].
Json userEvents(soci::session& sql, long long userId, long long limit);

// What a page of a company's trail is asked for; every field but the page
// size may be left out.
struct TrailFilter {
  std::optional<std::string> fromDay;  // YYYY-MM-DD, the first day
  std::optional<std::string> toDay;    // the last day, whole
  std::optional<long long> userId;
  std::optional<std::string> entity;   // "voucher", "line", "account", ...
  std::optional<long long> entityId;   // with entity
  std::optional<long long> voucherId;  // the voucher's records and its lines'
  std::optional<long long> before;     // the cursor: records older than this id
  long long pageSize = 50;
};

// The newest records of the filter first, one page, with the cursor of the
// next page (null after the last) and the full code and name of every
// account the page's changes name.
Json trailPage(TenantDb& db, const TrailFilter& filter);

// The entities a filter may name.
bool isTrailEntity(const std::string& entity);

}  // namespace kez::server
