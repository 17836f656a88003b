// The voucher journal of a date range (the "monthly tax file"): the certified
// vouchers of a book, not voided, dated from the start date to the end of the
// end date, with all their lines. The values come in a JSON body and, for
// proxies that drop the body of a GET, as query parameters too.

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <map>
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

// A book of a million lines is gigabytes as one JSON value: the reply is
// written as it is read, in the book's order (date, number): a page of
// vouchers at a time, the lines of several small vouchers in one query, and a
// large voucher's lines a page at a time.
constexpr long long kVouchersAPage = 100;
constexpr long long kLinesAPage = 500;
constexpr long long kLinesARead = 5000;

// The voucher's record, after a comma unless it is the first; its lines from
// `lines` when given, else read a page at a time.
void writeVoucher(TenantDb& db, const Voucher& voucher, const std::vector<VoucherLine>* lines, LineJson& lineOf,
                  bool& firstVoucher, ReplyStream& out) {
  if (!firstVoucher) out.write(",");
  firstVoucher = false;
  const auto [head, tail] = voucherJsonParts(db, voucher);
  std::string text = jsonText(head);
  text.back() = ',';  // the head's closing brace
  out.write(text);
  out.write(R"("accountingVoucherLines":[)");
  bool first = true;
  const auto writeLines = [&](const std::vector<VoucherLine>& some) {
    for (const auto& line : some) {
      if (!first) out.write(",");
      first = false;
      out.writeJson(lineOf(line));
    }
  };
  if (lines) {
    writeLines(*lines);
  } else {
    for (long long from = 1; from <= voucher.lineCount; from += kLinesAPage) {
      writeLines(readLines(db, voucher.id, from, std::min(voucher.lineCount, from + kLinesAPage - 1)));
    }
  }
  text = jsonText(tail);
  text.front() = ',';  // the tail's opening brace
  out.write("]");
  out.write(text);
}

// Vouchers of few lines together, their lines read in one query.
void writeSmallVouchers(TenantDb& db, const std::vector<const Voucher*>& group, LineJson& lineOf, bool& first,
                        ReplyStream& out) {
  std::vector<long long> ids;
  for (const auto* voucher : group) ids.push_back(voucher->id);
  std::map<long long, std::vector<VoucherLine>> linesOf;
  for (auto& line : readLinesOf(db, ids)) linesOf[line.voucherId].push_back(std::move(line));
  for (const auto* voucher : group) writeVoucher(db, *voucher, &linesOf[voucher->id], lineOf, first, out);
}

void writeVouchers(TenantDb& db, long long yearId, const std::string& start, const std::string& end, ReplyStream& out) {
  out.write(R"({"succeded":true,"message":"","obj":[)");
  LineJson lineOf(db);
  std::string afterDate;
  long long afterNumber = 0, afterId = 0;
  bool first = true;
  for (;;) {
    std::string date;
    long long number = 0, id = 0;
    std::vector<long long> page;
    soci::statement st = (db.prepare("SELECT book_date, voucher_number, voucher_id FROM accounting_vouchers "
                                     "WHERE tenant_id = :tenant AND fiscal_year_id = :year "
                                     "AND certained_date_time IS NOT NULL AND deleted_date_time IS NULL "
                                     "AND book_date >= :start AND book_date < :end "
                                     "AND (book_date, voucher_number, voucher_id) > (:c_date, :c_number, :c_id) "
                                     "ORDER BY book_date, voucher_number, voucher_id LIMIT " +
                                     std::to_string(kVouchersAPage)),
                          soci::into(date), soci::into(number), soci::into(id), soci::use(yearId, "year"),
                          soci::use(start, "start"), soci::use(end, "end"), soci::use(afterDate, "c_date"),
                          soci::use(afterNumber, "c_number"), soci::use(afterId, "c_id"));
    st.execute();
    while (st.fetch()) page.push_back(id);
    if (page.empty()) break;
    afterDate = date;
    afterNumber = number;
    afterId = id;
    const auto vouchers = readVouchers(db, page);
    std::vector<const Voucher*> group;
    long long groupLines = 0;
    for (const auto& voucher : vouchers) {
      if (!group.empty() && groupLines + voucher.lineCount > kLinesARead) {
        writeSmallVouchers(db, group, lineOf, first, out);
        group.clear();
        groupLines = 0;
      }
      if (voucher.lineCount > kLinesARead) {
        writeVoucher(db, voucher, nullptr, lineOf, first, out);
        continue;
      }
      group.push_back(&voucher);
      groupLines += voucher.lineCount;
    }
    if (!group.empty()) writeSmallVouchers(db, group, lineOf, first, out);
    if (static_cast<long long>(page.size()) < kVouchersAPage) break;
  }
  out.write("]}");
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

  if (!readFiscalYear(book.db(), yearId)) throw Refusal(404, msg::kFiscalYearNotFound);
  return streamedReply(
      [yearId, start, end](BookContext& book, ReplyStream& out) { writeVouchers(book.db(), yearId, start, end, out); });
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
