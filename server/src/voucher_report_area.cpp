// The voucher journal of a date range (the "monthly tax file"): the certified
// vouchers of a book, not voided, dated from the start date to the end of the
// end date, with all their lines. The values come in a JSON body and, for
// proxies that drop the body of a GET, as query parameters too.

#include <charconv>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "areas.h"
#include "book_dispatch.h"
#include "book_store.h"
#include "json_input.h"
#include "messages.h"
#include "voucher_store.h"

namespace kez::server {

namespace {

constexpr const char* kPermission = "accounting_profit_and_loss.show";
constexpr const char* kNoBook = "دفتر حسابداری (سال مالی) انتخاب نشده است.";
constexpr const char* kBadRange = "بازه تاریخ را کامل و درست وارد کنید.";
constexpr const char* kStartAfterEnd = "تاریخ شروع نمی‌تواند بعد از تاریخ پایان باشد.";
constexpr const char* kBadYear = "شناسه دفتر حسابداری نامعتبر است.";
constexpr const char* kBadPreview = "مقدار preview باید true یا false باشد.";

// The request's values: each key from the body when it has it, else from the
// query.
nlohmann::json requestInput(BookContext& book) {
  nlohmann::json input = nlohmann::json::object();
  try {
    input = book.body();
  } catch (const Refusal&) {
    // No body (dropped on the way): the query says it all.
  }
  if (const auto v = book.param("fromDate"); v && !input.contains("fromDate")) input["fromDate"] = *v;
  if (const auto v = book.param("toDate"); v && !input.contains("toDate")) input["toDate"] = *v;
  if (const auto v = book.param("yearID"); v && !input.contains("yearID")) {
    long long year = 0;
    const auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), year);
    if (ec != std::errc() || end != v->data() + v->size()) throw Refusal(400, kBadYear);
    input["yearID"] = year;
  }
  if (const auto v = book.param("preview"); v && !input.contains("preview")) {
    if (*v != "true" && *v != "false") throw Refusal(400, kBadPreview);
    input["preview"] = *v == "true";
  }
  return input;
}

// The first moment of the day of a stored date-time, and of the day after.
std::string dayStart(const std::string& stored) { return stored.substr(0, 10) + "T00:00:00.000"; }

std::string nextDayStart(const std::string& stored) {
  using namespace std::chrono;
  const int y = std::stoi(stored.substr(0, 4));
  const unsigned m = static_cast<unsigned>(std::stoi(stored.substr(5, 2)));
  const unsigned d = static_cast<unsigned>(std::stoi(stored.substr(8, 2)));
  const year_month_day next{sys_days{year{y} / month{m} / day{d}} + days{1}};
  char out[32];
  std::snprintf(out, sizeof out, "%04d-%02u-%02uT00:00:00.000", static_cast<int>(next.year()),
                static_cast<unsigned>(next.month()), static_cast<unsigned>(next.day()));
  return out;
}

Reply monthlyTaxFile(BookContext& book) {
  const nlohmann::json input = requestInput(book);
  if (!input.contains("yearID") || input["yearID"].is_null()) throw Refusal(400, kNoBook);
  const long long yearId = requireInt(input, "yearID");
  if (yearId <= 0) throw Refusal(400, kNoBook);
  const auto from = optionalLocalDate(input, "fromDate", kBadRange);
  const auto to = optionalLocalDate(input, "toDate", kBadRange);
  if (!from || !to) throw Refusal(400, kBadRange);
  if (input.contains("preview") && !input["preview"].is_null() && !input["preview"].is_boolean())
    throw Refusal(400, kBadPreview);
  const std::string start = dayStart(*from);
  const std::string end = nextDayStart(*to);
  if (start >= end) throw Refusal(400, kStartAfterEnd);

  TenantDb& db = book.db();
  if (!readFiscalYear(db, yearId)) throw Refusal(404, msg::kFiscalYearNotFound);
  std::vector<long long> ids;
  long long id = 0;
  soci::statement st =
      (db.prepare("SELECT voucher_id FROM accounting_vouchers WHERE tenant_id = :tenant AND fiscal_year_id = :year "
                  "AND certained_date_time IS NOT NULL AND deleted_date_time IS NULL "
                  "AND voucher_date_time >= :start AND voucher_date_time < :end "
                  "ORDER BY voucher_date_time, voucher_number"),
       soci::into(id), soci::use(yearId, "year"), soci::use(start, "start"), soci::use(end, "end"));
  st.execute();
  while (st.fetch()) ids.push_back(id);

  Json vouchers = Json::array();
  for (const long long voucherId : ids) {
    const auto voucher = readVoucher(db, voucherId);
    if (!voucher) continue;
    vouchers.push_back(voucherJson(db, *voucher, readLines(db, voucherId, 1, voucher->lineCount)));
  }
  return entityReply(std::move(vouchers));
}

}  // namespace

Area voucherReportArea() {
  Area area{"voucher reports", Envelope::Entity, {}};
  area.routes.push_back(bookRoute({
      .method = "GET",
      .pattern = "/api/accvoucherreport/monthlytaxfile",
      .mode = Mode::Read,
      .tenant = TenantSource::unnamed(),
      .permission = kPermission,
      .alsoPermitted = {"accounting_voucher.read"},
      .refusal = RefusalForm::Status,
      .handler = monthlyTaxFile,
      .sample =
          [](const SampleIds& ids) {
            return SampleRequest{"/api/accvoucherreport/monthlytaxfile?fromDate=1990-01-01T00:00:00.000"
                                 "&toDate=2100-01-01T00:00:00.000&preview=true&yearID=" +
                                     std::to_string(ids.fiscalYearId),
                                 nullptr};
          },
      .heavy = [](RequestContext&) { return true; },
  }));
  return area;
}

}  // namespace kez::server
