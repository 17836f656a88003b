// Sales invoices: stored with their lines for the tenant of the chosen role,
// numbered per tenant, dates kept as UTC instants.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "account_store.h"
#include "areas.h"
#include "audit_trail.h"
#include "book_dispatch.h"
#include "json_input.h"
#include "messages.h"
#include "org_store.h"

namespace kez::server {

namespace {

constexpr const char* kPermission = "sales_invoice.write";
constexpr std::size_t kMaxLines = 1000;
constexpr std::size_t kDescriptionBytes = 400;
constexpr std::size_t kMemoBytes = 4000;
// Whole rials; far below what 64 bits hold, so sums cannot overflow.
constexpr long long kMaxAmount = 1'000'000'000'000'000LL;

struct Line {
  std::string description;
  long long quantity = 0;
  long long unitPrice = 0;
  long long amount = 0;
  std::optional<long long> accountId;
};

// An ISO-8601 date-time with an optional zone designator (none: UTC), as the
// UTC instant "YYYY-MM-DDTHH:MM:SS.mmmZ".
std::optional<std::string> utcFromBody(const nlohmann::json& body, const char* key) {
  const auto it = body.find(key);
  if (it == body.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) throw Refusal(400, msg::kInvoiceBadDate);
  static const std::regex form(
      R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.(\d{1,9}))?(Z|([+-])(\d{2}):?(\d{2}))?$)");
  std::smatch m;
  const auto& text = it->get_ref<const std::string&>();
  if (!std::regex_match(text, m, form)) throw Refusal(400, msg::kInvoiceBadDate);
  using namespace std::chrono;
  const year_month_day date{year{std::stoi(m[1])}, month{static_cast<unsigned>(std::stoi(m[2]))},
                            day{static_cast<unsigned>(std::stoi(m[3]))}};
  const int h = std::stoi(m[4]), mi = std::stoi(m[5]), s = std::stoi(m[6]);
  if (!date.ok() || h > 23 || mi > 59 || s > 59) throw Refusal(400, msg::kInvoiceBadDate);
  const int millis = m[7].matched ? std::stoi((m[7].str() + "00").substr(0, 3)) : 0;
  auto instant = sys_days{date} + hours{h} + minutes{mi} + seconds{s} + milliseconds{millis};
  if (m[9].matched) {
    const int oh = std::stoi(m[10]), om = std::stoi(m[11]);
    if (oh > 23 || om > 59) throw Refusal(400, msg::kInvoiceBadDate);
    const auto offset = hours{oh} + minutes{om};
    instant = m[9] == "+" ? instant - offset : instant + offset;
  }
  const auto days = floor<std::chrono::days>(instant);
  const year_month_day utc{days};
  const hh_mm_ss<milliseconds> time{floor<milliseconds>(instant - days)};
  if (int(utc.year()) < 1 || int(utc.year()) > 9999) throw Refusal(400, msg::kInvoiceBadDate);
  char out[40];
  std::snprintf(out, sizeof out, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", int(utc.year()), unsigned(utc.month()),
                unsigned(utc.day()), int(time.hours().count()), int(time.minutes().count()),
                int(time.seconds().count()), int(time.subseconds().count()));
  return std::string(out);
}

long long quantityOf(const nlohmann::json& line) {
  const auto it = line.find("quantity");
  if (it == line.end() || !it->is_number_integer()) throw Refusal(400, msg::kInvoiceQuantityInvalid);
  if (it->is_number_unsigned()) {
    if (it->get<unsigned long long>() > static_cast<unsigned long long>(kMaxAmount)) {
      throw Refusal(400, msg::kInvoiceAmountTooLarge);
    }
    return static_cast<long long>(it->get<unsigned long long>());
  }
  const auto value = it->get<long long>();
  if (value < 0) throw Refusal(400, msg::kInvoiceQuantityInvalid);
  if (value > kMaxAmount) throw Refusal(400, msg::kInvoiceAmountTooLarge);
  return value;
}

// A price in whole rials: 1500 and 1500.0 alike; a fraction or a sign refused.
long long priceOf(const nlohmann::json& line) {
  const auto it = line.find("unitPrice");
  if (it == line.end() || !it->is_number()) throw Refusal(400, msg::kInvoicePriceInvalid);
  const double value = it->get<double>();
  if (!(value >= 0) || std::floor(value) != value) throw Refusal(400, msg::kInvoicePriceInvalid);
  if (value > static_cast<double>(kMaxAmount)) throw Refusal(400, msg::kInvoiceAmountTooLarge);
  if (it->is_number_integer()) return it->get<long long>();
  return static_cast<long long>(value);
}

std::vector<Line> linesFromBody(BookContext& book) {
  const auto& body = book.body();
  const auto it = body.find("lines");
  if (it == body.end() || it->is_null()) throw Refusal(400, msg::kInvoiceNoLines);
  if (!it->is_array()) throw Refusal(400, std::string(msg::kBadFieldPrefix) + "lines" + msg::kBadFieldSuffix);
  if (it->empty()) throw Refusal(400, msg::kInvoiceNoLines);
  if (it->size() > kMaxLines) throw Refusal(400, msg::kInvoiceTooManyLines);
  std::vector<Line> lines;
  long long total = 0;
  for (const auto& item : *it) {
    if (!item.is_object()) throw Refusal(400, std::string(msg::kBadFieldPrefix) + "lines" + msg::kBadFieldSuffix);
    Line line;
    line.description = optionalString(item, "description", kDescriptionBytes);
    line.quantity = quantityOf(item);
    line.unitPrice = priceOf(item);
    // Both factors are at most 10^15: the product is checked without overflow.
    if (line.unitPrice != 0 && line.quantity > kMaxAmount / line.unitPrice) {
      throw Refusal(400, msg::kInvoiceAmountTooLarge);
    }
    line.amount = line.quantity * line.unitPrice;
    total += line.amount;
    if (total > kMaxAmount) throw Refusal(400, msg::kInvoiceAmountTooLarge);
    if (const auto account = item.find("accountId"); account != item.end() && !account->is_null()) {
      line.accountId = requireInt(item, "accountId");
      if (!readAccount(book.db(), *line.accountId)) throw Refusal(400, msg::kInvoiceAccountInvalid);
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

Reply store(BookContext& book) {
  const auto& body = book.body();
  auto& db = book.db();
  const auto date = utcFromBody(body, "date");
  if (!date) throw Refusal(400, msg::kInvoiceBadDate);
  const auto due = utcFromBody(body, "dueDate");
  const auto memo = optionalString(body, "memo", kMemoBytes);
  const auto lines = linesFromBody(book);
  long long total = 0;
  for (const auto& line : lines) total += line.amount;

  // Numbered per tenant; the write transaction keeps two saves apart.
  long long number = 0;
  db.once("SELECT COALESCE(MAX(invoice_number), 0) + 1 FROM invoices WHERE tenant_id = :tenant"), soci::into(number);
  const auto now = isoLocal(book.now());
  const long long user = book.scope().userId;
  const std::string dueText = due.value_or("");
  soci::indicator dueInd = due ? soci::i_ok : soci::i_null;
  db.once("INSERT INTO invoices (tenant_id, invoice_number, invoice_date, due_date, memo, total_amount, created_by, "
          "created_at) VALUES (:tenant, :number, :date, :due, :memo, :total, :user, :now)"),
      soci::use(number, "number"), soci::use(*date, "date"), soci::use(dueText, dueInd, "due"),
      soci::use(memo, "memo"), soci::use(total, "total"), soci::use(user, "user"), soci::use(now, "now");

  Json lineList = Json::array();
  long long lineNo = 0;
  for (const auto& line : lines) {
    ++lineNo;
    const long long account = line.accountId.value_or(0);
    soci::indicator accountInd = line.accountId ? soci::i_ok : soci::i_null;
    db.once("INSERT INTO invoice_lines (tenant_id, invoice_number, line_no, description, quantity, unit_price, "
            "amount, account_id) VALUES (:tenant, :number, :line, :description, :quantity, :price, :amount, "
            ":account)"),
        soci::use(number, "number"), soci::use(lineNo, "line"), soci::use(line.description, "description"),
        soci::use(line.quantity, "quantity"), soci::use(line.unitPrice, "price"), soci::use(line.amount, "amount"),
        soci::use(account, accountInd, "account");
    Json item = Json::object();
    item["lineNo"] = lineNo;
    item["description"] = line.description;
    item["quantity"] = line.quantity;
    item["unitPrice"] = line.unitPrice;
    item["amount"] = line.amount;
    item["accountId"] = line.accountId ? Json(*line.accountId) : Json(nullptr);
    lineList.push_back(std::move(item));
  }

  Json invoice = Json::object();
  invoice["invoiceNumber"] = number;
  invoice["tenantID"] = db.tenant();
  invoice["date"] = *date;
  invoice["dueDate"] = due ? Json(*due) : Json(nullptr);
  invoice["memo"] = memo;
  invoice["totalAmount"] = total;
  invoice["lines"] = std::move(lineList);
  recordChange(book, {"invoice.insert", number, std::nullopt, nullptr, trailFields(invoice)});
  auto reply = entityReply(std::move(invoice));
  reply.status = 201;
  return reply;
}

}  // namespace

Area invoiceArea() {
  Area area{"invoices", Envelope::Entity, {}};
  // The body names no tenant: it is the chosen role's (X-Tenant-ID).
  area.routes.push_back(bookRoute({
      .method = "POST",
      .pattern = "/api/invoices",
      .mode = Mode::Write,
      .tenant = TenantSource::unnamed(),
      .permission = kPermission,
      .refusal = RefusalForm::Status,
      .handler = store,
      .sample = [](const SampleIds&) {
        return SampleRequest{"/api/invoices",
                             Json{{"date", "2024-01-10T20:00:00.000Z"},
                                  {"dueDate", "2024-02-09T20:00:00.000Z"},
                                  {"memo", ""},
                                  {"lines", Json::array({Json{{"description", "کالا"},
                                                              {"quantity", 2},
                                                              {"unitPrice", 1500.0},
                                                              {"accountId", nullptr}}})}}};
      },
  }));
  return area;
}

}  // namespace kez::server
