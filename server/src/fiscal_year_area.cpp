// Fiscal years (accounting books): a template for a new one, insert, update,
// delete and refresh, each in the tenant the request names.

#include <string>

#include "areas.h"
#include "book_dispatch.h"
#include "book_store.h"
#include "json_input.h"
#include "messages.h"
#include "search_text.h"
#include "voucher_store.h"

namespace kez::server {

namespace {

constexpr const char* kPermission = "accounting_fiscal_year.read";
constexpr const char* kWrite = "accounting_fiscal_year.write";
constexpr const char* kDelete = "accounting_fiscal_year.delete";
constexpr const char* kEarliestBookDate = "1900-01-01T00:00:00.000";
constexpr const char* kLatestBookDate = "2200-12-31T23:59:59.999";
constexpr std::size_t kNameBytes = 400;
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

Json templateJson(BookContext& book) {
  return fiscalYearRecordJson(book.db().tenant(), jalaliYearTemplate(book.now()));
}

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
            if (!readFiscalYear(book.db(), year.id)) throw Refusal(404, msg::kFiscalYearNotFound);
            // Every voucher of the book stays within its dates.
            if (const auto span = voucherDateSpan(book.db(), year.id);
                span && (span->first < *year.start || span->second > *year.end)) {
              throw Refusal(409, msg::kFiscalYearPastVouchers);
            }
            updateFiscalYear(book.db(), year);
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
            if (!readFiscalYear(db, id)) throw Refusal(404, msg::kFiscalYearNotFound);
            if (tenantFiscalYears(db).size() <= 1) throw Refusal(409, msg::kFiscalYearOnlyBook);
            if (fiscalYearHasVouchers(db, id)) throw Refusal(409, msg::kFiscalYearHasVouchers);
            deleteFiscalYear(db, id);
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
  return area;
}

}  // namespace kez::server
