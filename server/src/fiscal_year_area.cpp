// Fiscal years (accounting books): a template for a new one, insert, update,
// delete and refresh, each in the tenant the request names.

#include <string>

#include "areas.h"
#include "audit_trail.h"
#include "book_closing.h"
#include "book_dispatch.h"
#include "book_store.h"
#include "counted_lines.h"
#include "json_input.h"
#include "messages.h"
#include "org_store.h"
#include "search_text.h"
#include "voucher_store.h"

namespace kez::server {

namespace {

constexpr const char* kPermission = "accounting_fiscal_year.read";
constexpr const char* kWrite = "accounting_fiscal_year.write";
constexpr const char* kDelete = "accounting_fiscal_year.delete";
constexpr const char* kClose = "accounting_fiscal_year.close";
constexpr const char* kReopen = "accounting_fiscal_year.reopen";
constexpr const char* kLock = "accounting_fiscal_year.lock";
constexpr const char* kEarliestBookDate = "1900-01-01T00:00:00.000";
constexpr const char* kLatestBookDate = "2200-12-31T23:59:59.999";
constexpr std::size_t kNameBytes = 400;
// Uncertified vouchers a closing preview lists at most.
constexpr std::size_t kListedUncertified = 1000;
constexpr const char* kClosedDates = "تاریخ‌های سال مالی بسته شده تغییر نمی‌کند؛ نخست آن را بازگشایی کنید.";
constexpr std::size_t kDescriptionBytes = 4000;

// The year a save sends, checked against the tenant's other books: dates
// given and in order, no overlap, a name of its own.
FiscalYear yearFromBody(BookContext& book) {
  const auto& body = book.body();
  FiscalYear year;
  year.id = requireInt(body, "fiscalYearID");
  year.name = trimmed(optionalString(body, "name", kNameBytes));
  year.description = optionalString(body, "description", kDescriptionBytes);
  year.start = optionalLocalDate(body, "startDate", msg::kFiscalYearBadDate);
  year.end = optionalLocalDate(body, "endDate", msg::kFiscalYearBadDate);
  if (year.name.empty()) throw Refusal(400, msg::kFiscalYearNameEmpty);
  if (!year.start || !year.end) throw Refusal(400, msg::kFiscalYearDatesMissing);
  if (!(*year.start < *year.end)) throw Refusal(400, msg::kFiscalYearOrder);
  // Dates compare as text, which holds for four-digit years; a book far
  // outside the years anyone keeps books in is a typing slip.
  if (*year.start < kEarliestBookDate || *year.end > kLatestBookDate) throw Refusal(400, msg::kFiscalYearDateRange);
  const auto name = searchNormal(year.name);
  for (const auto& other : tenantFiscalYears(book.db())) {
    if (other.id == year.id) continue;
    if (searchNormal(other.name) == name) throw Refusal(409, msg::kFiscalYearNameTaken);
    if (other.start && other.end && *other.start <= *year.end && *year.start <= *other.end) {
      throw Refusal(409, std::string(msg::kFiscalYearOverlapPrefix) + other.name + msg::kFiscalYearOverlapSuffix);
    }
  }
  return year;
}

// The book `fiscalYearID` of the body.
FiscalYear bookOfBody(BookContext& book) {
  auto year = readFiscalYear(book.db(), requireInt(book.body(), "fiscalYearID"));
  if (!year) throw Refusal(404, msg::kFiscalYearNotFound);
  return *year;
}

std::optional<long long> pointOfCaller(BookContext& book) {
  const auto point = callerPoint(book.db(), book.scope().personCode, book.scope().positionId, isoLocal(book.now()));
  return point ? std::optional<long long>(point->pointId) : std::nullopt;
}

Json plannedVoucherJson(const PlannedVoucher& v) {
  return Json{{"voucherType", v.type},        {"voucherDateTime", v.date}, {"description", v.description},
              {"lineCount", v.lines.size()}, {"debit", v.debit},          {"credit", v.credit}};
}

// What closing the book would write: the accounts' balances before and
// after, the three vouchers' counts and totals, and what stands in the way.
Json closingPlanJson(TenantDb& db, const ClosingPlan& plan) {
  Json balances = Json::array();
  for (const auto& b : plan.balances) {
    balances.push_back(Json{{"accountID", b.accountId},
                            {"fullCode", b.fullCode},
                            {"fullName", b.fullName},
                            {"temporary", b.temporary},
                            {"before", b.before},
                            {"after", b.after}});
  }
  Json results = Json::array();
  for (const auto& r : plan.resultAccounts) {
    results.push_back(Json{{"accountID", r.accountId}, {"fullCode", r.fullCode}, {"fullName", r.fullName}});
  }
  // The first of the vouchers in the way, by number, and how many there are.
  Json uncertified = Json::array();
  for (std::size_t i = 0; i < plan.uncertified.size() && i < kListedUncertified; ++i) {
    uncertified.push_back(
        Json{{"voucherID", plan.uncertified[i].first}, {"voucherNumber", plan.uncertified[i].second}});
  }
  Json vouchers = Json::array();
  if (plan.opening.type != 0) {
    for (const auto* v : {&plan.closing, &plan.finalClosing, &plan.opening}) vouchers.push_back(plannedVoucherJson(*v));
  }
  return Json{{"fiscalYear", fiscalYearRecordJson(db.tenant(), plan.book)},
              {"nextFiscalYear", fiscalYearRecordJson(db.tenant(), plan.next)},
              {"uncertifiedVouchers", uncertified},
              {"uncertifiedCount", plan.uncertified.size()},
              {"resultAccounts", results},
              {"resultAccountID", plan.resultAccountId ? Json(*plan.resultAccountId) : Json(nullptr)},
              {"balances", balances},
              {"vouchers", vouchers}};
}

std::optional<long long> resultAccountOfBody(const Json& body) {
  if (!body.contains("resultAccountID") || body["resultAccountID"].is_null()) return std::nullopt;
  return requireInt(body, "resultAccountID");
}

Json sampleBook(const SampleIds& ids) { return Json{{"fiscalYearID", ids.fiscalYearId}, {"tenantID", ids.tenantId}}; }

Json templateJson(BookContext& book) {
  return fiscalYearRecordJson(book.db().tenant(), jalaliYearTemplate(book.now()));
}

// A book's fields as the audit trail compares them.
Json bookFields(BookContext& book, const FiscalYear& year) {
  return trailFields(fiscalYearRecordJson(book.db().tenant(), year));
}

Json storedBookFields(BookContext& book, long long id) { return bookFields(book, *readFiscalYear(book.db(), id)); }

}  // namespace

Area fiscalYearArea() {
  Area area{"fiscal years", Envelope::Entity, {}};
  // A new year to fill in, not stored: the current Jalali year.
  area.routes.push_back(bookRoute({
      .method = "GET",
      .pattern = R"(/api/fiscalyear/create/([^/]+))",
      .mode = Mode::Read,
      .tenant = TenantSource::path(1),
      .permission = kPermission,
      .refusal = RefusalForm::Envelope,
      .handler = [](BookContext& book) { return entityReply(templateJson(book)); },
      .sample = [](const SampleIds& ids) { return SampleRequest{"/api/fiscalyear/create/" + std::to_string(ids.tenantId), nullptr}; },
  }));
  area.routes.push_back(bookRoute({
      .method = "POST",
      .pattern = "/api/fiscalyear/insert",
      .mode = Mode::Write,
      .tenant = TenantSource::body("tenantID"),
      .permission = kWrite,
      .refusal = RefusalForm::Envelope,
      .handler =
          [](BookContext& book) {
            auto year = yearFromBody(book);
            year.id = 0;
            year.id = insertFiscalYear(book.db(), year);
            recordChange(book, {"book.insert", year.id, std::nullopt, nullptr, storedBookFields(book, year.id)});
            return entityReply(fiscalYearRecordJson(book.db().tenant(), year));
          },
      .sample = [](const SampleIds& ids) {
        return SampleRequest{"/api/fiscalyear/insert",
                             nlohmann::json{{"fiscalYearID", 0}, {"tenantID", ids.tenantId}, {"name", "سال نمونه"},
                                            {"description", ""}, {"startDate", "1990-03-21T00:00:00.000"},
                                            {"endDate", "1991-03-20T23:59:59.000"}}};
      },
  }));
  area.routes.push_back(bookRoute({
      .method = "POST",
      .pattern = "/api/fiscalyear/update",
      .mode = Mode::Write,
      .tenant = TenantSource::body("tenantID"),
      .permission = kWrite,
      .refusal = RefusalForm::Envelope,
      .handler =
          [](BookContext& book) {
            const auto year = yearFromBody(book);
            const auto stored = readFiscalYear(book.db(), year.id);
            if (!stored) throw Refusal(404, msg::kFiscalYearNotFound);
            // The closing's vouchers stand on the closed book's last day.
            if (stored->closed && (stored->start != year.start || stored->end != year.end)) {
              throw Refusal(409, kClosedDates);
            }
            // Every voucher of the book stays within its dates.
            if (const auto span = voucherDateSpan(book.db(), year.id);
                span && (span->first < *year.start || span->second > *year.end)) {
              throw Refusal(409, msg::kFiscalYearPastVouchers);
            }
            updateFiscalYear(book.db(), year);
            recordChange(book, {"book.update", year.id, std::nullopt, bookFields(book, *stored),
                                storedBookFields(book, year.id)});
            return entityReply(fiscalYearRecordJson(book.db().tenant(), year));
          },
      .sample = [](const SampleIds& ids) {
        // The range still holds the book's voucher, in the year of its date.
        const auto year = ids.voucherDate.empty() ? std::string("1980") : ids.voucherDate.substr(0, 4);
        return SampleRequest{"/api/fiscalyear/update",
                             nlohmann::json{{"fiscalYearID", ids.fiscalYearId}, {"tenantID", ids.tenantId},
                                            {"name", "سال دیگر"}, {"description", ""},
                                            {"startDate", year + "-01-01T00:00:00.000"},
                                            {"endDate", year + "-12-31T23:59:59.000"}}};
      },
  }));
  // Answers the year to show next (the first that remains). The tenant's
  // only book stays: the client needs one to work in.
  area.routes.push_back(bookRoute({
      .method = "GET",
      .pattern = R"(/api/fiscalyear/delete/([^/]+)/([^/]+))",
      .mode = Mode::Write,
      .tenant = TenantSource::path(2),
      .permission = kDelete,
      .refusal = RefusalForm::Status,
      .handler =
          [](BookContext& book) {
            auto& db = book.db();
            const long long id = pathId(book, 1);
            const auto stored = readFiscalYear(db, id);
            if (!stored) throw Refusal(404, msg::kFiscalYearNotFound);
            if (tenantFiscalYears(db).size() <= 1) throw Refusal(409, msg::kFiscalYearOnlyBook);
            if (fiscalYearHasVouchers(db, id)) throw Refusal(409, msg::kFiscalYearHasVouchers);
            deleteFiscalYear(db, id);
            recordChange(book, {"book.delete", id, std::nullopt, bookFields(book, *stored), nullptr});
            const auto next = firstFiscalYear(db);
            return entityReply(next ? fiscalYearRecordJson(db.tenant(), *readFiscalYear(db, *next)) : Json(nullptr));
          },
      .sample = [](const SampleIds& ids) {
        return SampleRequest{"/api/fiscalyear/delete/" + std::to_string(ids.fiscalYearId) + "/" + std::to_string(ids.tenantId), nullptr};
      },
  }));
  // Id 0: the year to show first; a tenant without one gets `succeded` false
  // and the template, so that the form opens ready to insert it.
  area.routes.push_back(bookRoute({
      .method = "GET",
      .pattern = R"(/api/fiscalyear/refresh/([^/]+)/([^/]+))",
      .mode = Mode::Read,
      .tenant = TenantSource::path(2),
      .permission = kPermission,
      .refusal = RefusalForm::Status,
      .handler =
          [](BookContext& book) {
            auto& db = book.db();
            long long id = pathId(book, 1);
            if (id == 0) {
              const auto first = firstFiscalYear(db);
              if (!first) return entityReply(templateJson(book), false);
              id = *first;
            }
            const auto year = readFiscalYear(db, id);
            if (!year) throw Refusal(404, msg::kFiscalYearNotFound);
            return entityReply(fiscalYearRecordJson(db.tenant(), *year));
          },
      .sample = [](const SampleIds& ids) {
        return SampleRequest{"/api/fiscalyear/refresh/" + std::to_string(ids.fiscalYearId) + "/" + std::to_string(ids.tenantId), nullptr};
      },
  }));
  // What closing would write, for the user to look over first: figures any
  // reader of the book may see in its reports.
  area.routes.push_back(bookRoute({
      .method = "POST",
      .pattern = "/api/fiscalyear/closingpreview",
      .mode = Mode::Read,
      .tenant = TenantSource::body("tenantID"),
      .permission = kPermission,
      .refusal = RefusalForm::Envelope,
      .handler =
          [](BookContext& book) {
            const auto year = bookOfBody(book);
            const auto plan = planClosing(book.db(), year, resultAccountOfBody(book.body()));
            return entityReply(closingPlanJson(book.db(), plan));
          },
      .sample = [](const SampleIds& ids) {
        return SampleRequest{"/api/fiscalyear/closingpreview", sampleBook(ids)};
      },
      .heavy = [](RequestContext&) { return true; },
  }));
  // Closes the book: its closing vouchers, the next book's opening, the lock.
  area.routes.push_back(bookRoute({
      .method = "POST",
      .pattern = "/api/fiscalyear/close",
      .mode = Mode::Write,
      .tenant = TenantSource::body("tenantID"),
      .permission = kClose,
      .refusal = RefusalForm::Envelope,
      .handler =
          [](BookContext& book) {
            const auto year = bookOfBody(book);
            const auto done = closeBook(book.db(), year, resultAccountOfBody(book.body()), isoLocal(book.now()),
                                        pointOfCaller(book));
            auto id = [](const std::optional<long long>& v) { return v ? Json(*v) : Json(nullptr); };
            auto closed = bookFields(book, done.book);
            closed["closingVoucherID"] = id(done.closingVoucherId);
            closed["finalVoucherID"] = id(done.finalVoucherId);
            closed["openingVoucherID"] = id(done.openingVoucherId);
            closed["nextFiscalYearID"] = done.next.id;
            recordChange(book, {"book.close", year.id, std::nullopt, bookFields(book, year), closed});
            return entityReply(Json{{"fiscalYear", fiscalYearRecordJson(book.db().tenant(), done.book)},
                                    {"nextFiscalYear", fiscalYearRecordJson(book.db().tenant(), done.next)},
                                    {"closingVoucherID", id(done.closingVoucherId)},
                                    {"finalVoucherID", id(done.finalVoucherId)},
                                    {"openingVoucherID", id(done.openingVoucherId)}});
          },
      .sample = [](const SampleIds& ids) {
        return SampleRequest{"/api/fiscalyear/close", sampleBook(ids)};
      },
      .heavy = [](RequestContext&) { return true; },
  }));
  // Undoes a closing while the next book holds nothing else.
  area.routes.push_back(bookRoute({
      .method = "POST",
      .pattern = "/api/fiscalyear/reopen",
      .mode = Mode::Write,
      .tenant = TenantSource::body("tenantID"),
      .permission = kReopen,
      .refusal = RefusalForm::Envelope,
      .handler =
          [](BookContext& book) {
            const auto year = bookOfBody(book);
            const auto reopened = reopenBook(book.db(), year, isoLocal(book.now()), pointOfCaller(book));
            recordChange(book,
                         {"book.reopen", year.id, std::nullopt, bookFields(book, year), bookFields(book, reopened)});
            return entityReply(fiscalYearRecordJson(book.db().tenant(), reopened));
          },
      .sample = [](const SampleIds& ids) {
        return SampleRequest{"/api/fiscalyear/reopen", sampleBook(ids)};
      },
  }));
  // Locks the book's vouchers up to a month's end ("lockDate" a day), or
  // unlocks it ("lockDate" null).
  area.routes.push_back(bookRoute({
      .method = "POST",
      .pattern = "/api/fiscalyear/lock",
      .mode = Mode::Write,
      .tenant = TenantSource::body("tenantID"),
      .permission = kLock,
      .refusal = RefusalForm::Envelope,
      .handler =
          [](BookContext& book) {
            const auto year = bookOfBody(book);
            const auto day = filterDay(book.body(), "lockDate", msg::kFiscalYearBadDate);
            lockBook(book.db(), year, day);
            recordChange(book,
                         {"book.lock", year.id, std::nullopt, bookFields(book, year), storedBookFields(book, year.id)});
            return entityReply(fiscalYearRecordJson(book.db().tenant(), *readFiscalYear(book.db(), year.id)));
          },
      .sample = [](const SampleIds& ids) {
        auto body = sampleBook(ids);
        body["lockDate"] = nullptr;
        return SampleRequest{"/api/fiscalyear/lock", body};
      },
  }));
  return area;
}

}  // namespace kez::server
