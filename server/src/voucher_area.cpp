// Accounting vouchers: a template for a new one, insert, update, void,
// certification, a page of lines, and storing and deleting one line; each in
// the tenant of the book or voucher the request names.

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "areas.h"
#include "audit_trail.h"
#include "book_closing.h"
#include "book_dispatch.h"
#include "book_store.h"
#include "chart.h"
#include "json_input.h"
#include "messages.h"
#include "org_store.h"
#include "voucher_store.h"

namespace kez::server {

namespace {

constexpr const char* kPermission = "accounting_voucher.read";
// Reading a voucher does not let one change it; certifying and taking a
// certification back are apart, so whoever enters vouchers cannot undo a
// certification to edit a certified one.
constexpr const char* kWrite = "accounting_voucher.write";
constexpr const char* kVoid = "accounting_voucher.delete";
constexpr const char* kCertify = "accounting_voucher.certify";
constexpr const char* kUncertify = "accounting_voucher.uncertify";
constexpr std::size_t kDescriptionBytes = 4000;
constexpr long long kDefaultPageSize = 20;
// Lines one `insertlines` request stores at most.
constexpr long long kMaxBatchLines = 10'000;

// An integer key the client may send as null (read as 0).
bool boolOrFalse(const nlohmann::json& body, const char* key) {
  if (!body.contains(key) || body[key].is_null()) return false;
  return requireBool(body, key);
}

long long pageSizeOf(long long size) {
  if (size < 1 || size > kMaxLinePageSize) throw Refusal(400, msg::kPageSizeInvalid);
  return size;
}

long long pageNumberOf(long long page) {
  if (page < -1) throw Refusal(400, msg::kPageInvalid);
  return page;
}

// The page a reply without a page in its path carries: the query's
// detailPageSize and detailPageNumber, else page 1 of 20 lines.
std::pair<long long, long long> queryPage(const BookContext& book) {
  long long size = kDefaultPageSize, page = 1;
  if (const auto v = book.param("detailPageSize")) size = parseId(*v);
  if (const auto v = book.param("detailPageNumber")) page = parseId(*v);
  return {pageSizeOf(size), pageNumberOf(page)};
}

// A request for a page of many lines (detailPageSize) is a heavy one.
bool bigPageAsked(RequestContext& ctx) {
  const auto& request = ctx.request();
  if (!request.has_param("detailPageSize")) return false;
  const auto text = request.get_param_value("detailPageSize");
  try {
    return std::stoll(text) >= kHeavyPageLines;
  } catch (const std::exception&) {
    return false;  // refused by the handler
  }
}

Json voucherPageJson(TenantDb& db, long long voucherId, long long size, long long page) {
  const auto voucher = readVoucher(db, voucherId);
  const auto p = linePage(voucher->lineCount, size, page);
  auto json = voucherJson(db, *voucher, readLines(db, voucherId, p.first, p.last));
  // The lock day that keeps this voucher as it is, for the screen to say so.
  const auto lock = lockCovering(db, voucher->fiscalYearId, voucher->date);
  json["lockDate"] = lock ? Json(*lock) : Json(nullptr);
  return json;
}

// A write's reply: the voucher with a page of its lines (up to 10,000), read
// once the write is committed.
Reply pageAfterCommit(long long voucherId, long long size, long long page) {
  return afterCommit(
      [=](BookContext& book) { return entityReply(voucherPageJson(book.db(), voucherId, size, page)); });
}

Reply voucherReply(BookContext& book, long long voucherId) {
  const auto [size, page] = queryPage(book);
  return pageAfterCommit(voucherId, size, page);
}

// Whole rials: a JSON integer, or a number without a fraction; never
// negative, at most kMaxLineAmount.
long long amountOf(const nlohmann::json& body, const char* key) {
  const auto it = body.find(key);
  if (it == body.end() || it->is_null()) return 0;
  if (it->is_number_unsigned()) {
    if (it->get<unsigned long long>() > static_cast<unsigned long long>(kMaxLineAmount)) {
      throw Refusal(400, msg::kLineAmountTooLarge);
    }
    return it->get<long long>();
  }
  if (it->is_number_integer()) {
    const auto v = it->get<long long>();
    if (v < 0) throw Refusal(400, msg::kLineAmountInvalid);
    if (v > kMaxLineAmount) throw Refusal(400, msg::kLineAmountTooLarge);
    return v;
  }
  if (it->is_number_float()) {
    const double v = it->get<double>();
    if (!(v >= 0) || std::floor(v) != v) throw Refusal(400, msg::kLineAmountInvalid);
    // Below the cap every whole double is exact.
    if (v > static_cast<double>(kMaxLineAmount)) throw Refusal(400, msg::kLineAmountTooLarge);
    return static_cast<long long>(v);
  }
  throw Refusal(400, msg::kLineAmountInvalid);
}

std::optional<long long> pointOf(const CallerPoint* point) {
  return point ? std::optional<long long>(point->pointId) : std::nullopt;
}

std::optional<CallerPoint> pointOfCaller(BookContext& book) {
  return callerPoint(book.db(), book.scope().personCode, book.scope().positionId, isoLocal(book.now()));
}

// The header fields a save sends; a date must lie within the book.
void readHeader(BookContext& book, const FiscalYear& year, Voucher& v) {
  const auto& body = book.body();
  v.description = optionalString(body, "description", kDescriptionBytes);
  v.longDescription = optionalString(body, "longDescription", kDescriptionBytes);
  v.creatorType = boolOrFalse(body, "voucherCreatorType");
  v.reality = boolOrFalse(body, "reality");
  if (body.contains("voucherType") && !body["voucherType"].is_null()) {
    v.type = requireInt(body, "voucherType");
    if (!isVoucherType(v.type)) throw Refusal(400, msg::kVoucherTypeInvalid);
  }
  if (auto date = optionalLocalDate(body, "voucherDateTime", msg::kVoucherBadDate)) {
    if ((year.start && *date < *year.start) || (year.end && *date > *year.end)) {
      throw Refusal(400, msg::kVoucherDateOutsideBook);
    }
    v.date = std::move(date);
  }
}

FiscalYear bookOf(BookContext& book) {
  auto year = readFiscalYear(book.db(), requireInt(book.body(), "fiscalYearID"));
  if (!year) throw Refusal(404, msg::kFiscalYearNotFound);
  return *year;
}

// The voucher `voucherID` of the book `fiscalYearID` of the body.
Voucher voucherOfBody(BookContext& book) {
  const auto& body = book.body();
  const long long id = requireInt(body, "voucherID");
  const long long year = requireInt(body, "fiscalYearID");
  auto v = readVoucher(book.db(), id);
  if (!v || v->fiscalYearId != year) throw Refusal(404, msg::kVoucherNotFound);
  return *v;
}

// A voucher's lines and header stay as they are once it is voided,
// certified or dated within its book's lock.
void refuseChanges(TenantDb& db, const Voucher& v) {
  if (v.voided()) throw Refusal(409, msg::kVoucherVoided);
  if (v.certified()) throw Refusal(409, msg::kVoucherCertified);
  refuseLocked(db, v.fiscalYearId, v.date);
}

// A voucher total after adding `b`: refused past kMaxSum.
void checkVoucherTotal(long long a, long long b) {
  long long out = 0;
  if (__builtin_add_overflow(a, b, &out) || out > kMaxSum) throw Refusal(409, msg::kVoucherTotalOverflow);
}

// The rolled-up sums of the voucher's book after moving the voucher's lines
// to another slot: refused when one would pass kMaxSum.
void checkVoucherMove(BookContext& book, const Voucher& v, long long type, bool certified) {
  if (!voucherFitsSlot(book.db(), v, type, certified)) throw Refusal(409, msg::kBookSumOverflow);
}

// A line of a request as `storeLine` and `storeLines` read it, refused by
// the rules of every stored line.
VoucherLine lineOfBody(PostableAccounts& postable, const nlohmann::json& body, long long pointId) {
  VoucherLine line;
  line.accountId = requireInt(body, "accountID");
  line.description = optionalString(body, "lineDescription", kDescriptionBytes);
  line.debit = amountOf(body, "debit");
  line.credit = amountOf(body, "credit");
  line.date = optionalLocalDate(body, "lineDateTime", msg::kVoucherBadDate);
  line.referToLineGroup = optionalInt(body, "referToLineGroup", 0);
  line.pointId = pointId;
  if ((line.debit > 0) == (line.credit > 0)) throw Refusal(400, msg::kLineOneSide);
  if (!postable(line.accountId)) throw Refusal(400, msg::kLineAccountInvalid);
  return line;
}

Reply storeLine(BookContext& book) {
  const auto& body = book.body();
  auto& db = book.db();
  const auto [size, page] = queryPage(book);
  const long long voucherId = requireInt(body, "voucherID");
  const auto voucher = readVoucher(db, voucherId);
  if (!voucher) throw Refusal(404, msg::kVoucherNotFound);
  refuseChanges(db, *voucher);

  const auto point = pointOfCaller(book);
  PostableAccounts postable(db);
  VoucherLine line = lineOfBody(postable, body, point ? point->pointId : 0);
  line.id = requireInt(body, "voucherLineID");
  line.number = optionalInt(body, "lineNumber", 0);

  if (line.id == 0) {
    // Every insert may renumber the lines after it: a voucher's lines are bounded.
    if (voucher->lineCount >= book.settings().maxLinesPerVoucher) throw Refusal(409, msg::kVoucherTooManyLines);
    checkVoucherTotal(voucher->sumDebit, line.debit);
    checkVoucherTotal(voucher->sumCredit, line.credit);
    if (!rollUpFits(db, *voucher, line.accountId, line.debit, line.credit)) {
      throw Refusal(409, msg::kBookSumOverflow);
    }
    const auto stored = insertLine(db, *voucher, line);
    recordChange(book, {"line.insert", stored.id, voucherId, nullptr, lineFields(stored)});
  } else {
    const auto old = readLine(db, voucherId, line.id);
    if (!old) throw Refusal(404, msg::kLineNotFound);
    checkVoucherTotal(voucher->sumDebit - old->debit, line.debit);
    checkVoucherTotal(voucher->sumCredit - old->credit, line.credit);
    // On the same account only the difference is added; on another the old
    // account's sums only fall.
    const bool sameAccount = old->accountId == line.accountId;
    if (!rollUpFits(db, *voucher, line.accountId, line.debit - (sameAccount ? old->debit : 0),
                    line.credit - (sameAccount ? old->credit : 0))) {
      throw Refusal(409, msg::kBookSumOverflow);
    }
    changeLine(db, *old, line);
    line.number = old->number;
    recordChange(book, {"line.update", line.id, voucherId, lineFields(*old), lineFields(line)});
  }
  return pageAfterCommit(voucherId, size, page);
}

// The trail of lines appendLines stored after the voucher's last: one record
// a line, each with the id the line was given.
void recordAppendedLines(BookContext& book, const Voucher& voucher, std::vector<VoucherLine>& lines) {
  if (!book.settings().keepAuditTrail) return;
  long long id = 0, number = 0;
  soci::statement read =
      (book.db().prepare("SELECT voucher_line_id, line_number FROM accounting_voucher_lines WHERE tenant_id = :tenant "
                         "AND voucher_id = :voucher AND line_number > :count ORDER BY line_number"),
       soci::into(id), soci::into(number), soci::use(voucher.id, "voucher"), soci::use(voucher.lineCount, "count"));
  read.execute();
  std::vector<TrailChange> changes;
  changes.reserve(lines.size());
  while (read.fetch()) {
    const auto index = static_cast<std::size_t>(number - voucher.lineCount - 1);
    if (index >= lines.size()) continue;
    lines[index].id = id;
    lines[index].number = number;
    lines[index].voucherId = voucher.id;
    changes.push_back({"line.insert", id, voucher.id, nullptr, lineFields(lines[index])});
  }
  recordChanges(book, changes);
}

// Many lines added after the voucher's last, in one transaction: each line
// is checked as `storeLine` checks one, and one refused line stores none
// (the refusal names its row, from 1).
Reply storeLines(BookContext& book) {
  const auto& body = book.body();
  auto& db = book.db();
  const auto [size, page] = queryPage(book);
  const long long voucherId = requireInt(body, "voucherID");
  auto voucher = readVoucher(db, voucherId);
  if (!voucher) throw Refusal(404, msg::kVoucherNotFound);
  refuseChanges(db, *voucher);
  if (!body.contains("lines") || !body["lines"].is_array() || body["lines"].empty()) {
    throw Refusal(400, msg::kBatchEmpty);
  }
  const auto& items = body["lines"];
  if (items.size() > static_cast<std::size_t>(kMaxBatchLines)) throw Refusal(400, msg::kBatchTooLong);
  if (voucher->lineCount + static_cast<long long>(items.size()) > book.settings().maxLinesPerVoucher) {
    throw Refusal(409, msg::kVoucherTooManyLines);
  }
  const auto point = pointOfCaller(book);
  PostableAccounts postable(db);
  std::vector<VoucherLine> lines;
  lines.reserve(items.size());
  std::map<long long, std::pair<long long, long long>> byAccount;
  long long debit = voucher->sumDebit, credit = voucher->sumCredit;
  for (std::size_t i = 0; i < items.size(); ++i) {
    try {
      if (!items[i].is_object()) {
        throw Refusal(400, std::string(msg::kBadFieldPrefix) + "lines" + msg::kBadFieldSuffix);
      }
      lines.push_back(lineOfBody(postable, items[i], point ? point->pointId : 0));
      checkVoucherTotal(debit, lines.back().debit);
      checkVoucherTotal(credit, lines.back().credit);
    } catch (const TryLater&) {
      throw;
    } catch (const Refusal& r) {
      throw Refusal(r.status(), msg::kBatchRow + std::to_string(i + 1) + ": " + r.what());
    }
    debit += lines.back().debit;
    credit += lines.back().credit;
    auto& sums = byAccount[lines.back().accountId];
    sums.first += lines.back().debit;
    sums.second += lines.back().credit;
  }
  for (const auto& [account, sums] : byAccount) {
    if (!rollUpFits(db, *voucher, account, sums.first, sums.second)) throw Refusal(409, msg::kBookSumOverflow);
  }
  appendLines(db, *voucher, lines);
  recordAppendedLines(book, *voucher, lines);
  return pageAfterCommit(voucherId, size, page);
}

// Lines pasted from a sheet, checked before any is stored: each row's
// account is named by its full code ("1/01/001", as the line table shows it)
// or its id, and checked as `storeLines` checks it; every row answers with
// its account or what is wrong with it. Nothing is written.
Reply checkLines(BookContext& book) {
  const auto& body = book.body();
  auto& db = book.db();
  const auto voucher = readVoucher(db, requireInt(body, "voucherID"));
  if (!voucher) throw Refusal(404, msg::kVoucherNotFound);
  refuseChanges(db, *voucher);
  if (!body.contains("lines") || !body["lines"].is_array() || body["lines"].empty()) {
    throw Refusal(400, msg::kBatchEmpty);
  }
  const auto& items = body["lines"];
  if (items.size() > static_cast<std::size_t>(kMaxBatchLines)) throw Refusal(400, msg::kBatchTooLong);
  const auto chart = readChart(db);
  // By the full code as shown, and by its digits alone as the line table
  // takes them typed ("1/01/001" and "101001"), which two accounts may share.
  std::unordered_map<std::string, const ChartRow*> byCode;
  std::unordered_map<std::string, std::vector<const ChartRow*>> byDigits;
  std::unordered_map<long long, const ChartRow*> byId;
  for (const auto& a : chart.accounts) {
    byCode.emplace(a.fullCode, &a);
    std::string digits = a.fullCode;
    digits.erase(std::remove(digits.begin(), digits.end(), '/'), digits.end());
    byDigits[digits].push_back(&a);
    byId.emplace(a.id, &a);
  }
  const auto accountOfCode = [&](const std::string& code) -> long long {
    if (const auto found = byCode.find(code); found != byCode.end()) return found->second->id;
    const auto found = byDigits.find(code);
    if (found == byDigits.end()) throw Refusal(400, msg::kLineAccountCodeUnknown + code);
    if (found->second.size() > 1) throw Refusal(400, msg::kLineAccountCodeAmbiguous + code);
    return found->second.front()->id;
  };
  PostableAccounts postable(db);
  Json rows = Json::array();
  long long refused = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    Json row = {{"row", i + 1}, {"accountID", nullptr}, {"fullCode", nullptr}, {"fullName", nullptr},
                {"problem", nullptr}};
    try {
      if (!items[i].is_object()) {
        throw Refusal(400, std::string(msg::kBadFieldPrefix) + "lines" + msg::kBadFieldSuffix);
      }
      Json item = items[i];
      if (!item.contains("accountID") || item["accountID"].is_null()) {
        item["accountID"] = accountOfCode(trimmed(optionalString(item, "accountCode", kDescriptionBytes)));
      }
      const auto line = lineOfBody(postable, item, 0);
      const auto* account = byId.at(line.accountId);
      row["accountID"] = line.accountId;
      row["fullCode"] = account->fullCode;
      row["fullName"] = account->fullName;
    } catch (const TryLater&) {
      throw;
    } catch (const Refusal& r) {
      row["problem"] = r.what();
      ++refused;
    }
    rows.push_back(std::move(row));
  }
  return entityReply(Json{{"lines", rows}, {"refused", refused}});
}

Reply removeLine(BookContext& book) {
  const auto& body = book.body();
  auto& db = book.db();
  const auto [size, page] = queryPage(book);
  const long long voucherId = requireInt(body, "voucherID");
  const auto voucher = readVoucher(db, voucherId);
  if (!voucher) throw Refusal(404, msg::kVoucherNotFound);
  refuseChanges(db, *voucher);
  const auto line = readLine(db, voucherId, requireInt(body, "voucherLineID"));
  if (!line) throw Refusal(404, msg::kLineNotFound);
  deleteLine(db, *line);
  recordChange(book, {"line.delete", line->id, voucherId, lineFields(*line), nullptr});
  return pageAfterCommit(voucherId, size, page);
}

// A new voucher to fill in, dated now or, outside the book, its nearer end.
Json templateJson(BookContext& book, long long fiscalYearId) {
  auto& db = book.db();
  const auto year = readFiscalYear(db, fiscalYearId);
  if (!year) throw Refusal(404, msg::kFiscalYearNotFound);
  Voucher v;
  v.fiscalYearId = fiscalYearId;
  v.number = nextVoucherNumber(db, fiscalYearId);
  const auto now = isoLocal(book.now());
  v.createdAt = now;
  v.date = now;
  if (year->start && *v.date < *year->start) v.date = year->start;
  if (year->end && *v.date > *year->end) v.date = year->end;
  return voucherJson(db, v, {});
}

Json sampleVoucher(const SampleIds& ids, long long voucherId) {
  return Json{{"voucherID", voucherId},
              {"voucherNumber", 1},
              {"tenantID", ids.tenantId},
              {"fiscalYearID", ids.fiscalYearId},
              {"voucherCreatorType", false},
              {"description", "سند"},
              {"longDescription", nullptr},
              {"voucherType", 3},
              {"reality", false},
              {"voucherOwner", 0},
              {"createdPointId", nullptr},
              {"certainedPointId", nullptr},
              {"deletedPointId", nullptr},
              {"voucherDateTime", ids.voucherDate},
              {"certainedDateTime", nullptr},
              {"createdDateTime", nullptr},
              {"deletedDateTime", nullptr},
              {"createdPointData", nullptr},
              {"certainedPointData", nullptr},
              {"deletedPointData", nullptr},
              {"accountingVoucherLines", Json::array()},
              {"accountingVoucherLinesCount", nullptr},
              {"sumCredit", nullptr},
              {"sumDebit", nullptr}};
}

Json sampleLine(const SampleIds& ids, long long lineId, long long lineNumber) {
  return Json{{"voucherLineID", lineId},    {"voucherID", ids.voucherId},   {"lineNumber", lineNumber},
              {"accountID", ids.accountId}, {"lineDescription", "ردیف"},   {"debit", 1000.0},
              {"credit", 0.0},              {"lineDateTime", nullptr},      {"referToLineGroup", 0},
              {"linePointId", 0},           {"accountingVoucher", nullptr}, {"accountingCode", nullptr},
              {"accountName", ""}};
}

Json sampleAction(const SampleIds& ids) {
  return Json{{"voucherID", ids.voucherId}, {"fiscalYearID", ids.fiscalYearId}, {"pointID", 0},
              {"tenantID", ids.tenantId}};
}

}  // namespace

Area voucherArea() {
  Area area{"vouchers", Envelope::Entity, {}};
  area.routes.push_back(bookRoute({
      .method = "GET",
      .pattern = R"(/api/accvoucher/create/([^/]+))",
      .mode = Mode::Read,
      .tenant = TenantSource::ownerInPath(kFiscalYearOwner, 1),
      .permission = kPermission,
      .refusal = RefusalForm::Status,
      .handler = [](BookContext& book) { return entityReply(templateJson(book, pathId(book, 1))); },
      .sample = [](const SampleIds& ids) {
        return SampleRequest{"/api/accvoucher/create/" + std::to_string(ids.fiscalYearId), nullptr};
      },
  }));
  area.routes.push_back(bookRoute({
      .method = "POST",
      .pattern = "/api/accvoucher/insert",
      .mode = Mode::Write,
      .tenant = TenantSource::body("tenantID"),
      .permission = kWrite,
      .refusal = RefusalForm::Envelope,
      .handler =
          [](BookContext& book) {
            const auto year = bookOf(book);
            Voucher v;
            v.fiscalYearId = year.id;
            readHeader(book, year, v);
            if (!v.date) throw Refusal(400, msg::kVoucherDateMissing);
            refuseLocked(book.db(), year.id, v.date);
            const auto point = pointOfCaller(book);
            v.createdPoint = pointOf(point ? &*point : nullptr);
            v.owner = point ? point->personnelCode : 0;
            v.createdAt = isoLocal(book.now());
            insertVoucher(book.db(), v);
            recordChange(book, {"voucher.insert", v.id, v.id, nullptr, voucherFields(v)});
            return voucherReply(book, v.id);
          },
      .sample = [](const SampleIds& ids) {
        return SampleRequest{"/api/accvoucher/insert", sampleVoucher(ids, 0)};
      },
      .heavy = bigPageAsked,
  }));
  area.routes.push_back(bookRoute({
      .method = "POST",
      .pattern = "/api/accvoucher/update",
      .mode = Mode::Write,
      .tenant = TenantSource::body("tenantID"),
      .permission = kWrite,
      .refusal = RefusalForm::Envelope,
      .handler =
          [](BookContext& book) {
            const auto year = bookOf(book);
            auto v = voucherOfBody(book);
            refuseChanges(book.db(), v);
            const auto stored = voucherFields(v);
            const auto storedType = v.type;
            // A type or date left out keeps the stored one: a save never erases the date.
            readHeader(book, year, v);
            // Nor moves it into the locked days.
            refuseLocked(book.db(), year.id, v.date);
            // Another type moves the lines to that type's rolled-up sums.
            if (v.type != storedType) checkVoucherMove(book, v, v.type, false);
            updateVoucherHeader(book.db(), v);
            recordChange(book, {"voucher.update", v.id, v.id, stored, voucherFields(v)});
            return voucherReply(book, v.id);
          },
      .sample = [](const SampleIds& ids) {
        return SampleRequest{"/api/accvoucher/update", sampleVoucher(ids, ids.voucherId)};
      },
      .heavy = bigPageAsked,
  }));
  // Void: a soft delete; the voucher stays, read-only, and is answered as it now stands.
  area.routes.push_back(bookRoute({
      .method = "POST",
      .pattern = "/api/accvoucher/delete",
      .mode = Mode::Write,
      .tenant = TenantSource::body("tenantID"),
      .permission = kVoid,
      .refusal = RefusalForm::Status,
      .handler =
          [](BookContext& book) {
            const auto v = voucherOfBody(book);
            refuseChanges(book.db(), v);
            const auto point = pointOfCaller(book);
            auto voided = v;
            voided.deletedAt = isoLocal(book.now());
            voidVoucher(book.db(), v.id, *voided.deletedAt, pointOf(point ? &*point : nullptr));
            recordChange(book, {"voucher.void", v.id, v.id, voucherFields(v), voucherFields(voided)});
            return voucherReply(book, v.id);
          },
      .sample = [](const SampleIds& ids) {
        return SampleRequest{"/api/accvoucher/delete", sampleAction(ids)};
      },
      .heavy = bigPageAsked,
  }));
  area.routes.push_back(bookRoute({
      .method = "POST",
      .pattern = "/api/accvoucher/certainchange",
      .mode = Mode::Write,
      .tenant = TenantSource::body("tenantID"),
      .permission = kCertify,
      .alsoPermitted = {kUncertify},
      .refusal = RefusalForm::Status,
      .handler =
          [](BookContext& book) {
            const auto v = voucherOfBody(book);
            if (v.voided()) throw Refusal(409, msg::kVoucherVoided);
            refuseLocked(book.db(), v.fiscalYearId, v.date);
            // The route lets either name in; the change asked for needs its own.
            if (!book.scope().may(v.certified() ? kUncertify : kCertify)) {
              throw Refusal(403, msg::kPermissionDenied);
            }
            auto changed = v;
            if (v.certified()) {
              checkVoucherMove(book, v, v.type, false);
              changed.certainedAt.reset();
              setVoucherCertified(book.db(), v.id, std::nullopt, std::nullopt);
            } else {
              if (v.lineCount == 0) throw Refusal(409, msg::kVoucherCertifyEmpty);
              if (v.sumDebit != v.sumCredit) throw Refusal(409, msg::kVoucherCertifyUnbalanced);
              checkVoucherMove(book, v, v.type, true);
              const auto point = pointOfCaller(book);
              changed.certainedAt = isoLocal(book.now());
              setVoucherCertified(book.db(), v.id, changed.certainedAt, pointOf(point ? &*point : nullptr));
            }
            recordChange(book, {v.certified() ? "voucher.uncertify" : "voucher.certify", v.id, v.id, voucherFields(v),
                                voucherFields(changed)});
            return voucherReply(book, v.id);
          },
      .sample = [](const SampleIds& ids) {
        return SampleRequest{"/api/accvoucher/certainchange", sampleAction(ids)};
      },
      .heavy = bigPageAsked,
  }));
  // Id 0: the latest voucher of the book, or null when it has none.
  area.routes.push_back(bookRoute({
      .method = "GET",
      .pattern = R"(/api/accvoucher/refresh/([^/]+)/([^/]+)/([^/]+)/([^/]+))",
      .mode = Mode::Read,
      .tenant = TenantSource::ownerInPath(kFiscalYearOwner, 2),
      .permission = kPermission,
      .refusal = RefusalForm::Status,
      .handler =
          [](BookContext& book) {
            auto& db = book.db();
            long long id = pathId(book, 1);
            const long long year = pathId(book, 2);
            const long long size = pageSizeOf(pathId(book, 3));
            const long long page = pageNumberOf(pathId(book, 4));
            if (id == 0) {
              const auto latest = latestVoucher(db, year);
              if (!latest) return entityReply(nullptr);
              id = *latest;
            }
            const auto v = readVoucher(db, id);
            if (!v || v->fiscalYearId != year) throw Refusal(404, msg::kVoucherNotFound);
            return entityReply(voucherPageJson(db, id, size, page));
          },
      .sample = [](const SampleIds& ids) {
        return SampleRequest{"/api/accvoucher/refresh/" + std::to_string(ids.voucherId) + "/" +
                                 std::to_string(ids.fiscalYearId) + "/20/1",
                             nullptr};
      },
      .heavy =
          [](RequestContext& ctx) {
            try {
              return std::stoll(ctx.pathPart(3)) >= kHeavyPageLines;
            } catch (const std::exception&) {
              return false;  // refused by the handler
            }
          },
  }));
  area.routes.push_back(bookRoute({
      .method = "POST",
      .pattern = "/api/accvoucher/insertline",
      .mode = Mode::Write,
      .tenant = TenantSource::ownerInBody(kVoucherOwner, "voucherID"),
      .permission = kWrite,
      .refusal = RefusalForm::Envelope,
      .handler = storeLine,
      .sample = [](const SampleIds& ids) {
        return SampleRequest{"/api/accvoucher/insertline?detailPageSize=20&detailPageNumber=-1",
                             sampleLine(ids, 0, 1)};
      },
      .heavy = bigPageAsked,
  }));
  area.routes.push_back(bookRoute({
      .method = "POST",
      .pattern = "/api/accvoucher/insertlines",
      .mode = Mode::Write,
      .tenant = TenantSource::ownerInBody(kVoucherOwner, "voucherID"),
      .permission = kWrite,
      .refusal = RefusalForm::Envelope,
      .handler = storeLines,
      .sample =
          [](const SampleIds& ids) {
            return SampleRequest{"/api/accvoucher/insertlines?detailPageSize=20&detailPageNumber=-1",
                                 Json{{"voucherID", ids.voucherId},
                                      {"fiscalYearID", ids.fiscalYearId},
                                      {"lines", Json::array({sampleLine(ids, 0, 1)})}}};
          },
      .heavy = [](RequestContext&) { return true; },
  }));
  area.routes.push_back(bookRoute({
      .method = "POST",
      .pattern = "/api/accvoucher/checklines",
      .mode = Mode::Read,
      .tenant = TenantSource::ownerInBody(kVoucherOwner, "voucherID"),
      // Writes nothing: whoever reads the voucher may check lines for it.
      .permission = kPermission,
      .refusal = RefusalForm::Envelope,
      .handler = checkLines,
      .sample =
          [](const SampleIds& ids) {
            return SampleRequest{"/api/accvoucher/checklines",
                                 Json{{"voucherID", ids.voucherId},
                                      {"fiscalYearID", ids.fiscalYearId},
                                      {"lines", Json::array({sampleLine(ids, 0, 1)})}}};
          },
      .heavy = [](RequestContext&) { return true; },
  }));
  area.routes.push_back(bookRoute({
      .method = "POST",
      .pattern = "/api/accvoucher/deleteline",
      .mode = Mode::Write,
      .tenant = TenantSource::ownerInBody(kVoucherOwner, "voucherID"),
      .permission = kWrite,
      .refusal = RefusalForm::Envelope,
      .handler = removeLine,
      .sample = [](const SampleIds& ids) {
        return SampleRequest{"/api/accvoucher/deleteline?detailPageSize=20&detailPageNumber=1",
                             sampleLine(ids, ids.voucherLineId, 1)};
      },
      .heavy = bigPageAsked,
  }));
  return area;
}

}  // namespace kez::server
