/*
 * Stores accounting vouchers and their numbered lines in a tenant's database, reads them back and
 * builds their JSON. Each read binds a row struct to a statement column by column, in the order of
 * the column lists, and converts integer flags and nullable columns when it hands the record out.
 * Each write to lines first moves the voucher's line count and sums, then keeps line numbers
 * running from 1 to the line count: an insert in the middle shifts later lines up, a delete shifts
 * them down, and appended lines continue after the last. Before postings are written, checks
 * compare the new amounts against the account turnover slot, capped at kMaxSum. The JSON builders
 * cache account and group records for each LineJson instance.
 */
#include "voucher_store.h"

#include <algorithm>

#include "account_store.h"
#include "book_store.h"
#include "nullable_column.h"
#include "search_text.h"

namespace kez::server {

namespace {

// The order of these columns must match the order of the exchanges in VoucherRow::bind, so a new
// column needs an into at the same position there.
constexpr const char* kVoucherColumns =
    "voucher_id, voucher_number, fiscal_year_id, voucher_creator_type, description, long_description, voucher_type, "
    "reality, voucher_owner, created_point_id, certained_point_id, deleted_point_id, voucher_date_time, "
    "certained_date_time, created_date_time, deleted_date_time, line_count, sum_debit, sum_credit";

// The order of these columns must match the order of the exchanges in LineRow::bind.
constexpr const char* kLineColumns =
    "voucher_line_id, voucher_id, line_number, account_id, line_description, debit, credit, line_date_time, "
    "refer_to_line_group, line_point_id";

// Insert and header update both recompute the search text from the number and both descriptions,
// so search_text follows those fields.
std::string searchOf(const Voucher& v) {
  return searchColumn({std::to_string(v.number), v.description, v.longDescription});
}

// Gives null when there is no point id, or when the inner joins find no row: a point whose
// personnel, person, position or department is missing, or whose personnel has another tenant_id.
Json pointJson(TenantDb& db, const std::optional<long long>& pointId) {
  if (!pointId) return nullptr;
  long long position = 0, department = 0, shift = 0, personnel = 0;
  Nullable<std::string> start, end, description, firstName, lastName, positionName, title, departmentName;
  Nullable<int> substitute, sex;
  db.once("SELECT pt.position_id, po.department_code, po.work_shift_code, pt.personnel_code, pt.start_date, "
          "pt.end_date, pt.description, pt.is_substitute, p.first_name, p.name, p.sex, po.position_name, d.title, "
          "d.name FROM org_chart_points pt JOIN personnel pe ON pe.code = pt.personnel_code "
          "JOIN persons p ON p.code = pe.person_code JOIN org_chart_positions po ON po.position_id = pt.position_id "
          "JOIN departments d ON d.code = po.department_code WHERE pt.iden_code = :id AND pe.tenant_id = :tenant"),
      soci::into(position), soci::into(department), soci::into(shift), soci::into(personnel),
      soci::into(start.value, start.ind), soci::into(end.value, end.ind),
      soci::into(description.value, description.ind), soci::into(substitute.value, substitute.ind),
      soci::into(firstName.value, firstName.ind), soci::into(lastName.value, lastName.ind),
      soci::into(sex.value, sex.ind), soci::into(positionName.value, positionName.ind),
      soci::into(title.value, title.ind), soci::into(departmentName.value, departmentName.ind),
      soci::use(*pointId, "id");
  if (!db.gotData()) return nullptr;
  Json point = Json::object();
  point["pointPositionID"] = position;
  point["pointDepartmentCode"] = department;
  point["pointWorkShiftCode"] = shift;
  point["pointPersonnelCode"] = personnel;
  point["pointStartDate"] = start.json();
  point["pointEndDate"] = end.json();
  point["pointDescription"] = description.json();
  // The flag is stored as an integer, so any non-zero value reads as true, while a NULL stays null
  // instead of becoming false.
  point["pointIsSubstitute"] = substitute.ind == soci::i_ok ? Json(substitute.value != 0) : Json(nullptr);
  point["personFirstName"] = firstName.json();
  point["personLastName"] = lastName.json();
  point["personSex"] = sex.ind == soci::i_ok ? Json(sex.value != 0) : Json(nullptr);
  point["positionName"] = positionName.json();
  point["departmentTitle"] = title.json();
  point["departmentName"] = departmentName.json();
  return point;
}

Json optionalJson(const std::optional<long long>& v) { return v ? Json(*v) : Json(nullptr); }
Json optionalJson(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }

// The account record comes from the caller, which LineJson caches, and accountingVoucher is always
// written as null.
Json lineJson(const VoucherLine& line, const Json& account) {
  Json record = Json::object();
  record["voucherLineID"] = line.id;
  record["voucherID"] = line.voucherId;
  record["lineNumber"] = line.number;
  record["accountID"] = line.accountId;
  record["lineDescription"] = line.description;
  record["debit"] = line.debit;
  record["credit"] = line.credit;
  record["lineDateTime"] = optionalJson(line.date);
  record["referToLineGroup"] = line.referToLineGroup;
  record["linePointId"] = line.pointId;
  record["accountingVoucher"] = nullptr;
  record["accountingCode"] = account;
  return record;
}

// Moves the numbers of the lines at or after `from` by `by` (+1 or -1):
// first to the negated target, then back, so no two rows ever share a number.
void shiftLines(TenantDb& db, long long voucherId, long long from, long long by) {
  db.once("UPDATE accounting_voucher_lines SET line_number = -(line_number + :by) "
          "WHERE tenant_id = :tenant AND voucher_id = :voucher AND line_number >= :from"),
      soci::use(by, "by"), soci::use(voucherId, "voucher"), soci::use(from, "from");
  db.once("UPDATE accounting_voucher_lines SET line_number = -line_number "
          "WHERE tenant_id = :tenant AND voucher_id = :voucher AND line_number < 0"),
      soci::use(voucherId, "voucher");
}

// Adds deltas to the voucher's line count and sums, so negative arguments subtract. deleteLine
// passes -1 and the negated amounts, and changeLine passes 0 lines and the differences.
void moveTotals(TenantDb& db, long long voucherId, long long lines, long long debit, long long credit) {
  db.once("UPDATE accounting_vouchers SET line_count = line_count + :lines, sum_debit = sum_debit + :debit, "
          "sum_credit = sum_credit + :credit WHERE tenant_id = :tenant AND voucher_id = :voucher"),
      soci::use(lines, "lines"), soci::use(debit, "debit"), soci::use(credit, "credit"),
      soci::use(voucherId, "voucher");
}

}  // namespace

// A linear search over kVoucherTypes, so only listed values count as voucher types.
bool isVoucherType(long long value) {
  return std::find(kVoucherTypes.begin(), kVoucherTypes.end(), value) != kVoucherTypes.end();
}

namespace {

// A row of kVoucherColumns as a statement fetches it.
struct VoucherRow {
  // Plain columns go straight into v. Integer flags and nullable columns land in the fields below
  // and are converted in get().
  Voucher v;
  int creatorType = 0, reality = 0;
  Nullable<long long> createdPoint, certainedPoint, deletedPoint;
  Nullable<std::string> date, certainedAt, createdAt, deletedAt;

  // Binds by reference, so the row must outlive the statement and each fetch overwrites these
  // fields. It must run before define_and_bind.
  void bind(soci::statement& st) {
    st.exchange(soci::into(v.id));
    st.exchange(soci::into(v.number));
    st.exchange(soci::into(v.fiscalYearId));
    st.exchange(soci::into(creatorType));
    st.exchange(soci::into(v.description));
    st.exchange(soci::into(v.longDescription));
    st.exchange(soci::into(v.type));
    st.exchange(soci::into(reality));
    st.exchange(soci::into(v.owner));
    st.exchange(soci::into(createdPoint.value, createdPoint.ind));
    st.exchange(soci::into(certainedPoint.value, certainedPoint.ind));
    st.exchange(soci::into(deletedPoint.value, deletedPoint.ind));
    st.exchange(soci::into(date.value, date.ind));
    st.exchange(soci::into(certainedAt.value, certainedAt.ind));
    st.exchange(soci::into(createdAt.value, createdAt.ind));
    st.exchange(soci::into(deletedAt.value, deletedAt.ind));
    st.exchange(soci::into(v.lineCount));
    st.exchange(soci::into(v.sumDebit));
    st.exchange(soci::into(v.sumCredit));
  }
  // Flags read as true for any non-zero integer. An indicator other than OK becomes an empty
  // optional through Nullable::get.
  Voucher get() const {
    Voucher out = v;
    out.creatorType = creatorType != 0;
    out.reality = reality != 0;
    out.createdPoint = createdPoint.get();
    out.certainedPoint = certainedPoint.get();
    out.deletedPoint = deletedPoint.get();
    out.date = date.get();
    out.certainedAt = certainedAt.get();
    out.createdAt = createdAt.get();
    out.deletedAt = deletedAt.get();
    return out;
  }
};

// A row of kLineColumns as a statement fetches it.
struct LineRow {
  VoucherLine l;
  Nullable<std::string> date;

  // Follows the order of kLineColumns. As with VoucherRow, the fields are bound by reference and
  // overwritten on each fetch.
  void bind(soci::statement& st) {
    st.exchange(soci::into(l.id));
    st.exchange(soci::into(l.voucherId));
    st.exchange(soci::into(l.number));
    st.exchange(soci::into(l.accountId));
    st.exchange(soci::into(l.description));
    st.exchange(soci::into(l.debit));
    st.exchange(soci::into(l.credit));
    st.exchange(soci::into(date.value, date.ind));
    st.exchange(soci::into(l.referToLineGroup));
    st.exchange(soci::into(l.pointId));
  }
  VoucherLine get() const {
    VoucherLine out = l;
    out.date = date.get();
    return out;
  }
};

// "(1,2,3)": ids read from the database, never from a request.
std::string idList(const std::vector<long long>& ids) {
  // For example {4, 9} gives "(4,9)". Callers return early on an empty id list, so "()" is never
  // spliced into a query.
  std::string out = "(";
  for (std::size_t i = 0; i < ids.size(); ++i) out += (i ? "," : "") + std::to_string(ids[i]);
  return out + ")";
}

}  // namespace

// execute(true) also fetches the first row, and false means no voucher of this tenant has that id.
std::optional<Voucher> readVoucher(TenantDb& db, long long id) {
  VoucherRow row;
  auto st = db.statement(std::string("SELECT ") + kVoucherColumns +
                         " FROM accounting_vouchers WHERE tenant_id = :tenant AND voucher_id = :id");
  row.bind(st);
  st.exchange(soci::use(id, "id"));
  st.define_and_bind();
  if (!st.execute(true)) return std::nullopt;
  return row.get();
}

// The result follows the order of ids, and ids with no row are skipped.
std::vector<Voucher> readVouchers(TenantDb& db, const std::vector<long long>& ids) {
  std::vector<Voucher> out;
  if (ids.empty()) return out;
  VoucherRow row;
  auto st = db.statement(std::string("SELECT ") + kVoucherColumns +
                         " FROM accounting_vouchers WHERE tenant_id = :tenant AND voucher_id IN " + idList(ids));
  row.bind(st);
  st.define_and_bind();
  st.execute();
  std::map<long long, Voucher> found;
  while (st.fetch()) found.emplace(row.v.id, row.get());
  for (const long long id : ids) {
    if (auto it = found.find(id); it != found.end()) out.push_back(std::move(it->second));
  }
  return out;
}

// Rows come grouped by voucher and, within each voucher, by line number.
std::vector<VoucherLine> readLinesOf(TenantDb& db, const std::vector<long long>& voucherIds) {
  std::vector<VoucherLine> out;
  if (voucherIds.empty()) return out;
  LineRow row;
  auto st = db.statement(std::string("SELECT ") + kLineColumns +
                         " FROM accounting_voucher_lines WHERE tenant_id = :tenant AND voucher_id IN " +
                         idList(voucherIds) + " ORDER BY voucher_id, line_number");
  row.bind(st);
  st.define_and_bind();
  st.execute();
  while (st.fetch()) out.push_back(row.get());
  return out;
}

// Takes the voucher with the highest number in the year, voided ones included, since nothing
// filters on the deletion time. The result is empty when the year has no vouchers.
std::optional<long long> latestVoucher(TenantDb& db, long long fiscalYearId) {
  long long id = 0;
  db.once("SELECT voucher_id FROM accounting_vouchers WHERE tenant_id = :tenant AND fiscal_year_id = :year "
          "ORDER BY voucher_number DESC LIMIT 1"),
      soci::into(id), soci::use(fiscalYearId, "year");
  if (!db.gotData()) return std::nullopt;
  return id;
}

long long nextVoucherNumber(TenantDb& db, long long fiscalYearId) {
  // Read in number order, so that the read goes through the unique index of
  // the numbers: PostgreSQL then reports a concurrent insert of the same
  // number as a serialization failure (retried), not as a duplicate key. A
  // MAX() may be planned on another index of the book's vouchers.
  long long last = 0;
  db.once("SELECT voucher_number FROM accounting_vouchers WHERE tenant_id = :tenant AND fiscal_year_id = :year "
          "ORDER BY voucher_number DESC LIMIT 1"),
      soci::into(last), soci::use(fiscalYearId, "year");
  // An empty year starts at 1. Otherwise the number is one past the highest: 41 gives 42.
  return db.gotData() ? last + 1 : 1;
}

// Sets v.number and, through RETURNING, v.id on the caller's object. It writes only the creation
// fields, and the certification and deletion fields are left to setVoucherCertified and
// voidVoucher.
void insertVoucher(TenantDb& db, Voucher& v) {
  // Inside the write transaction: SQLite holds the write lock, PostgreSQL's
  // serializable transaction fails (and is retried) when another insert took
  // the number; the unique index is the last guard either way.
  v.number = nextVoucherNumber(db, v.fiscalYearId);
  const auto search = searchOf(v);
  // The columns hold flags as 0/1 integers. The state is 1 when the voucher is already certified.
  const int creatorType = v.creatorType ? 1 : 0, reality = v.reality ? 1 : 0, state = v.certified() ? 1 : 0;
  auto date = Nullable<std::string>::of(v.date);
  auto createdAt = Nullable<std::string>::of(v.createdAt);
  auto createdPoint = Nullable<long long>::of(v.createdPoint);
  db.once("INSERT INTO accounting_vouchers (tenant_id, fiscal_year_id, voucher_number, voucher_creator_type, "
          "description, long_description, voucher_type, reality, voucher_owner, voucher_date_time, "
          "created_date_time, created_point_id, voucher_state, search_text) VALUES (:tenant, :year, :number, "
          ":creator, :description, :long, :type, :reality, :owner, :date, :created, :point, :state, :search) "
          "RETURNING voucher_id"),
      soci::into(v.id), soci::use(v.fiscalYearId, "year"), soci::use(v.number, "number"),
      soci::use(creatorType, "creator"), soci::use(v.description, "description"),
      soci::use(v.longDescription, "long"), soci::use(v.type, "type"), soci::use(reality, "reality"),
      soci::use(v.owner, "owner"), soci::use(date.value, date.ind, "date"),
      soci::use(createdAt.value, createdAt.ind, "created"),
      soci::use(createdPoint.value, createdPoint.ind, "point"), soci::use(state, "state"),
      soci::use(search, "search");
}

// Rewrites only the editable header fields and the search text. Number, fiscal year, owner,
// points, dates of creation, certification or deletion, and totals stay as stored.
void updateVoucherHeader(TenantDb& db, const Voucher& v) {
  const auto search = searchOf(v);
  const int creatorType = v.creatorType ? 1 : 0, reality = v.reality ? 1 : 0;
  auto date = Nullable<std::string>::of(v.date);
  db.once("UPDATE accounting_vouchers SET voucher_creator_type = :creator, description = :description, "
          "long_description = :long, voucher_type = :type, reality = :reality, voucher_date_time = :date, "
          "search_text = :search WHERE tenant_id = :tenant AND voucher_id = :id"),
      soci::use(creatorType, "creator"), soci::use(v.description, "description"),
      soci::use(v.longDescription, "long"), soci::use(v.type, "type"), soci::use(reality, "reality"),
      soci::use(date.value, date.ind, "date"), soci::use(search, "search"), soci::use(v.id, "id");
}

// Voiding stamps the time and point of deletion. The voucher row and its lines stay in place.
void voidVoucher(TenantDb& db, long long id, const std::string& at, std::optional<long long> point) {
  auto p = Nullable<long long>::of(point);
  db.once("UPDATE accounting_vouchers SET deleted_date_time = :at, deleted_point_id = :point "
          "WHERE tenant_id = :tenant AND voucher_id = :id"),
      soci::use(at, "at"), soci::use(p.value, p.ind, "point"), soci::use(id, "id");
}

// A time certifies the voucher and sets its state to 1. An empty time clears the time and point
// and sets the state back to 0.
void setVoucherCertified(TenantDb& db, long long id, const std::optional<std::string>& at,
                         std::optional<long long> point) {
  auto when = Nullable<std::string>::of(at);
  // The point is dropped when no time is given, so an uncertified voucher never keeps a certifying
  // point even if one is passed.
  auto p = Nullable<long long>::of(at ? point : std::nullopt);
  const int state = at ? 1 : 0;
  db.once("UPDATE accounting_vouchers SET certained_date_time = :at, certained_point_id = :point, "
          "voucher_state = :state WHERE tenant_id = :tenant AND voucher_id = :id"),
      soci::use(when.value, when.ind, "at"), soci::use(p.value, p.ind, "point"), soci::use(state, "state"),
      soci::use(id, "id");
}

// Voided vouchers count too, since the query does not look at the deletion time.
bool fiscalYearHasVouchers(TenantDb& db, long long fiscalYearId) {
  int n = 0;
  db.once("SELECT COUNT(*) FROM accounting_vouchers WHERE tenant_id = :tenant AND fiscal_year_id = :year"),
      soci::into(n), soci::use(fiscalYearId, "year");
  return n > 0;
}

// MIN and MAX give NULL when the year has no voucher or no voucher has a date, and that case reads
// as empty.
std::optional<std::pair<std::string, std::string>> voucherDateSpan(TenantDb& db, long long fiscalYearId) {
  Nullable<std::string> first, last;
  db.once("SELECT MIN(voucher_date_time), MAX(voucher_date_time) FROM accounting_vouchers "
          "WHERE tenant_id = :tenant AND fiscal_year_id = :year"),
      soci::into(first.value, first.ind), soci::into(last.value, last.ind), soci::use(fiscalYearId, "year");
  if (first.ind != soci::i_ok || last.ind != soci::i_ok) return std::nullopt;
  return std::make_pair(first.value, last.value);
}

// The line must belong to voucherId: a line id of another voucher reads as empty.
std::optional<VoucherLine> readLine(TenantDb& db, long long voucherId, long long lineId) {
  LineRow row;
  auto st = db.statement(std::string("SELECT ") + kLineColumns +
                         " FROM accounting_voucher_lines WHERE tenant_id = :tenant AND voucher_id = :voucher AND "
                         "voucher_line_id = :id");
  row.bind(st);
  st.exchange(soci::use(voucherId, "voucher"));
  st.exchange(soci::use(lineId, "id"));
  st.define_and_bind();
  if (!st.execute(true)) return std::nullopt;
  return row.get();
}

// Both bounds are inclusive line numbers, and a reversed range returns nothing without a query.
std::vector<VoucherLine> readLines(TenantDb& db, long long voucherId, long long from, long long to) {
  std::vector<VoucherLine> out;
  if (to < from) return out;
  // The reserve is capped by kMaxLinePageSize, so a wide range does not allocate ahead of what a
  // page holds. From 1 to 10 reserves 10.
  out.reserve(static_cast<std::size_t>(std::min(to - from + 1, kMaxLinePageSize)));
  LineRow row;
  auto st = db.statement(std::string("SELECT ") + kLineColumns +
                         " FROM accounting_voucher_lines WHERE tenant_id = :tenant AND voucher_id = :voucher "
                         "AND line_number BETWEEN :first AND :last ORDER BY line_number");
  row.bind(st);
  st.exchange(soci::use(voucherId, "voucher"));
  st.exchange(soci::use(from, "first"));
  st.exchange(soci::use(to, "last"));
  st.define_and_bind();
  st.execute();
  while (st.fetch()) out.push_back(row.get());
  return out;
}

VoucherLine insertLine(TenantDb& db, const Voucher& voucher, VoucherLine line) {
  line.voucherId = voucher.id;
  // The voucher row first, then the lines and (through the triggers) the
  // rolled-up sums: the order of every voucher write.
  moveTotals(db, voucher.id, 1, line.debit, line.credit);
  if (line.number >= 1 && line.number <= voucher.lineCount) {
    shiftLines(db, voucher.id, line.number, 1);
  } else {
    line.number = voucher.lineCount + 1;
  }
  auto date = Nullable<std::string>::of(line.date);
  db.once("INSERT INTO accounting_voucher_lines (tenant_id, voucher_id, line_number, account_id, line_description, "
          "debit, credit, line_date_time, refer_to_line_group, line_point_id) VALUES (:tenant, :voucher, :number, "
          ":account, :description, :debit, :credit, :date, :refer, :point) RETURNING voucher_line_id"),
      soci::into(line.id), soci::use(line.voucherId, "voucher"), soci::use(line.number, "number"),
      soci::use(line.accountId, "account"), soci::use(line.description, "description"),
      soci::use(line.debit, "debit"), soci::use(line.credit, "credit"), soci::use(date.value, date.ind, "date"),
      soci::use(line.referToLineGroup, "refer"), soci::use(line.pointId, "point");
  // The returned line carries its new id and its final number.
  return line;
}

// The lines get numbers lineCount + 1 onward, in vector order, and the totals move once for the
// whole batch.
void appendLines(TenantDb& db, const Voucher& voucher, const std::vector<VoucherLine>& lines) {
  if (lines.empty()) return;
  long long debit = 0, credit = 0;
  for (const auto& line : lines) {
    debit += line.debit;
    credit += line.credit;
  }
  moveTotals(db, voucher.id, static_cast<long long>(lines.size()), debit, credit);
  // Many rows a statement, every value bound: the rows come as a VALUES list
  // (columns column1.. on both engines), the numbers cast for PostgreSQL. Each
  // named value is found among the statement's by name, a cost that grows with
  // the square of a statement's values: 50 rows (400 values) kept a batch of
  // 10,000 lines near its fastest on both engines (20 rows slowed PostgreSQL,
  // 200 SQLite).
  constexpr std::size_t kRowsAStatement = 50;
  // The lines are written in chunks: 120 lines go as rows 0-49, 50-99 and 100-119.
  for (std::size_t from = 0; from < lines.size(); from += kRowsAStatement) {
    const std::size_t to = std::min(lines.size(), from + kRowsAStatement);
    std::string text =
        "INSERT INTO accounting_voucher_lines (tenant_id, voucher_id, line_number, account_id, line_description, "
        "debit, credit, line_date_time, refer_to_line_group, line_point_id) SELECT :tenant, :voucher, x.column1, "
        "x.column2, x.column3, x.column4, x.column5, x.column6, x.column7, x.column8 FROM (VALUES ";
    for (std::size_t i = from; i < to; ++i) {
      // Placeholder names carry the row's index within its chunk, so each statement uses :n0 to
      // :p49 at most.
      const auto k = std::to_string(i - from);
      text += (i == from ? "(" : ", (") + std::string("CAST(:n") + k + " AS BIGINT), CAST(:a" + k +
              " AS BIGINT), CAST(:s" + k + " AS TEXT), CAST(:d" + k + " AS BIGINT), CAST(:c" + k +
              " AS BIGINT), CAST(:t" + k + " AS TEXT), CAST(:r" + k + " AS BIGINT), CAST(:p" + k + " AS BIGINT))";
    }
    text += ") AS x";
    const std::size_t count = to - from;
    // soci::use binds by reference, so the numbers and dates live in vectors sized before binding
    // and are not reallocated until the statement runs.
    std::vector<long long> numbers(count);
    std::vector<Nullable<std::string>> dates(count);
    std::vector<std::string> names;
    names.reserve(count * 8);
    auto st = db.statement(text);
    st.exchange(soci::use(voucher.id, "voucher"));
    for (std::size_t i = 0; i < count; ++i) {
      const auto& line = lines[from + i];
      const auto k = std::to_string(i);
      // Numbers continue across chunks: with a line count of 3, the first row of the second chunk
      // (from = 50) gets 54.
      numbers[i] = voucher.lineCount + static_cast<long long>(from + i) + 1;
      dates[i] = Nullable<std::string>::of(line.date);
      st.exchange(soci::use(numbers[i], "n" + k));
      st.exchange(soci::use(line.accountId, "a" + k));
      st.exchange(soci::use(line.description, "s" + k));
      st.exchange(soci::use(line.debit, "d" + k));
      st.exchange(soci::use(line.credit, "c" + k));
      st.exchange(soci::use(dates[i].value, dates[i].ind, "t" + k));
      st.exchange(soci::use(line.referToLineGroup, "r" + k));
      st.exchange(soci::use(line.pointId, "p" + k));
    }
    st.define_and_bind();
    st.execute(true);
  }
}

// Only the differences move the totals: an old debit of 100 and a new one of 150 add 50. The line
// keeps its number and voucher, and the row is found by line id.
void changeLine(TenantDb& db, const VoucherLine& old, const VoucherLine& line) {
  moveTotals(db, old.voucherId, 0, line.debit - old.debit, line.credit - old.credit);
  auto date = Nullable<std::string>::of(line.date);
  db.once("UPDATE accounting_voucher_lines SET account_id = :account, line_description = :description, "
          "debit = :debit, credit = :credit, line_date_time = :date, refer_to_line_group = :refer, "
          "line_point_id = :point WHERE tenant_id = :tenant AND voucher_line_id = :id"),
      soci::use(line.accountId, "account"), soci::use(line.description, "description"),
      soci::use(line.debit, "debit"), soci::use(line.credit, "credit"), soci::use(date.value, date.ind, "date"),
      soci::use(line.referToLineGroup, "refer"), soci::use(line.pointId, "point"), soci::use(old.id, "id");
}

void deleteLine(TenantDb& db, const VoucherLine& line) {
  moveTotals(db, line.voucherId, -1, -line.debit, -line.credit);
  db.once("DELETE FROM accounting_voucher_lines WHERE tenant_id = :tenant AND voucher_line_id = :id"),
      soci::use(line.id, "id");
  shiftLines(db, line.voucherId, line.number + 1, -1);
}

namespace {

// A slot's sum as read for a check: a missing slot reads as 0, one past
// kMaxSum as -1, so that a sum no 64-bit integer holds (PostgreSQL keeps
// NUMERIC) is still read.
std::string cappedColumn(const std::string& column) {
  // For "debit" this yields CASE WHEN debit IS NULL THEN 0 WHEN debit <= kMaxSum THEN debit ELSE
  // -1 END, with the limit written as a literal.
  return "CASE WHEN " + column + " IS NULL THEN 0 WHEN " + column + " <= " + std::to_string(kMaxSum) + " THEN " +
         column + " ELSE -1 END";
}

// A stored -1 marks a sum already past the cap, and then only an add of zero or less passes.
// Otherwise the sum must neither overflow nor exceed kMaxSum: with stored equal to kMaxSum - 5, an
// add of 5 fits and 6 does not.
bool fits(long long stored, long long add) {
  if (stored < 0) return add <= 0;
  long long sum = 0;
  return !__builtin_add_overflow(stored, add, &sum) && sum <= kMaxSum;
}

}  // namespace

// A voided voucher passes without a query. The slot is keyed by year, account, voucher type and
// certified state, and a missing slot counts as 0.
bool rollUpFits(TenantDb& db, const Voucher& voucher, long long accountId, long long debit, long long credit) {
  if (voucher.voided()) return true;
  long long storedDebit = 0, storedCredit = 0;
  const int certified = voucher.certified() ? 1 : 0;
  db.once("SELECT " + cappedColumn("debit") + ", " + cappedColumn("credit") +
          " FROM account_turnover WHERE tenant_id = :tenant AND fiscal_year_id = :year AND account_id = :account "
          "AND voucher_type = :type AND certified = :certified"),
      soci::into(storedDebit), soci::into(storedCredit), soci::use(voucher.fiscalYearId, "year"),
      soci::use(accountId, "account"), soci::use(voucher.type, "type"), soci::use(certified, "certified");
  if (!db.gotData()) storedDebit = storedCredit = 0;
  return fits(storedDebit, debit) && fits(storedCredit, credit);
}

// Sums the voucher's stored lines per account and checks each sum against the slot for the given
// type and certified state. The LEFT JOIN gives NULL for accounts without a slot, which the cap
// reads as 0. The first account that does not fit returns false, and a voucher without lines
// returns true.
bool voucherFitsSlot(TenantDb& db, const Voucher& voucher, long long type, bool certified) {
  long long debit = 0, credit = 0, storedDebit = 0, storedCredit = 0;
  const int certifiedValue = certified ? 1 : 0;
  soci::statement st =
      (db.prepare("SELECT s.debit, s.credit, " + cappedColumn("t.debit") + ", " + cappedColumn("t.credit") +
                  " FROM (SELECT tenant_id, account_id, SUM(debit) AS debit, SUM(credit) AS credit "
                  "FROM accounting_voucher_lines WHERE tenant_id = :tenant AND voucher_id = :voucher "
                  "GROUP BY tenant_id, account_id) s LEFT JOIN account_turnover t ON t.tenant_id = s.tenant_id "
                  "AND t.fiscal_year_id = :year AND t.account_id = s.account_id AND t.voucher_type = :type "
                  "AND t.certified = :certified"),
       soci::into(debit), soci::into(credit), soci::into(storedDebit), soci::into(storedCredit),
       soci::use(voucher.id, "voucher"),
       soci::use(voucher.fiscalYearId, "year"), soci::use(type, "type"), soci::use(certifiedValue, "certified"));
  st.execute();
  while (st.fetch()) {
    if (!fits(storedDebit, debit) || !fits(storedCredit, credit)) return false;
  }
  return true;
}

// An account counts as postable when it exists for the tenant and no account of that tenant names
// it as parent.
bool isPostableAccount(TenantDb& db, long long accountId) {
  int n = 0;
  db.once("SELECT COUNT(*) FROM accounting_codes a WHERE a.tenant_id = :tenant AND a.account_id = :id "
          "AND NOT EXISTS (SELECT 1 FROM accounting_codes c WHERE c.tenant_id = a.tenant_id "
          "AND c.parent_account_id = a.account_id)"),
      soci::into(n), soci::use(accountId, "id");
  return n > 0;
}

// try_emplace adds a false placeholder, and only a new entry runs the query, so each account is
// looked up once per instance.
bool PostableAccounts::operator()(long long accountId) {
  const auto [at, added] = known_.try_emplace(accountId, false);
  if (added) at->second = isPostableAccount(db_, accountId);
  return at->second;
}

// Counts lines of every voucher, voided ones included.
bool accountHasLines(TenantDb& db, long long accountId) {
  int n = 0;
  db.once("SELECT COUNT(*) FROM accounting_voucher_lines WHERE tenant_id = :tenant AND account_id = :id"),
      soci::into(n), soci::use(accountId, "id");
  return n > 0;
}

LinePage linePage(long long lineCount, long long pageSize, long long page) {
  const long long pages = std::max(1LL, (lineCount + pageSize - 1) / pageSize);
  LinePage p;
  p.number = page == -1 ? pages : std::clamp(page, 1LL, pages);
  p.first = (p.number - 1) * pageSize + 1;
  p.last = std::min(lineCount, p.number * pageSize);
  return p;
}

// Finds an active personnel record of the person at the position whose point has no end or ends
// after now. When several match, the lowest iden_code wins.
std::optional<CallerPoint> callerPoint(TenantDb& db, long long personCode, long long positionId,
                                       const std::string& now) {
  CallerPoint point;
  db.once("SELECT pt.iden_code, pe.code FROM org_chart_points pt JOIN personnel pe ON pe.code = pt.personnel_code "
          "WHERE pe.tenant_id = :tenant AND pe.person_code = :person AND pt.position_id = :position "
          "AND pe.is_active = 1 AND (pt.end_date IS NULL OR pt.end_date > :now) ORDER BY pt.iden_code LIMIT 1"),
      soci::into(point.pointId), soci::into(point.personnelCode), soci::use(personCode, "person"),
      soci::use(positionId, "position"), soci::use(now, "now");
  if (!db.gotData()) return std::nullopt;
  return point;
}

// The lines are left out: the head holds the header and the three point records (one query each),
// and the tail holds the count and sums, which voucherJson appends after the lines.
VoucherJsonParts voucherJsonParts(TenantDb& db, const Voucher& v) {
  VoucherJsonParts parts;
  Json& record = parts.head;
  record = Json::object();
  record["voucherID"] = v.id;
  record["voucherNumber"] = v.number;
  record["tenantID"] = db.tenant();
  record["fiscalYearID"] = v.fiscalYearId;
  record["voucherCreatorType"] = v.creatorType;
  record["description"] = v.description;
  record["longDescription"] = v.longDescription;
  record["voucherType"] = v.type;
  record["reality"] = v.reality;
  record["voucherOwner"] = v.owner;
  record["createdPointId"] = optionalJson(v.createdPoint);
  record["certainedPointId"] = optionalJson(v.certainedPoint);
  record["deletedPointId"] = optionalJson(v.deletedPoint);
  record["voucherDateTime"] = optionalJson(v.date);
  record["certainedDateTime"] = optionalJson(v.certainedAt);
  record["createdDateTime"] = optionalJson(v.createdAt);
  record["deletedDateTime"] = optionalJson(v.deletedAt);
  record["createdPointData"] = pointJson(db, v.createdPoint);
  record["certainedPointData"] = pointJson(db, v.certainedPoint);
  record["deletedPointData"] = pointJson(db, v.deletedPoint);
  parts.tail = Json::object();
  parts.tail["accountingVoucherLinesCount"] = v.lineCount;
  parts.tail["sumCredit"] = v.sumCredit;
  parts.tail["sumDebit"] = v.sumDebit;
  return parts;
}

// Parents resolve through this same method and groups through group(), so each record on a chain
// is cached as it is built. Accounts that are not found are cached as null too.
Json LineJson::account(long long id) {
  if (auto it = accounts_.find(id); it != accounts_.end()) return it->second;
  // A chart is far smaller than this; the bound only keeps a reader that
  // walks a whole book from growing without end.
  if (accounts_.size() >= kMaxAccounts) accounts_.clear();
  const auto account = readAccount(db_, id);
  Json record = account ? accountJson(
                              db_, *account, [this](long long parentId) { return this->account(parentId); },
                              [this](long long groupCode) { return group(groupCode); })
                        : Json(nullptr);
  // Returns a copy of the cached record.
  return accounts_.emplace(id, std::move(record)).first->second;
}

// Works like account(): a miss is cached as null, and the cache is emptied once it reaches
// kMaxAccounts.
Json LineJson::group(long long code) {
  if (auto it = groups_.find(code); it != groups_.end()) return it->second;
  if (groups_.size() >= kMaxAccounts) groups_.clear();
  const auto found = readAccountGroup(db_, code);
  return groups_.emplace(code, found ? accountGroupJson(db_.tenant(), *found) : Json(nullptr)).first->second;
}

Json LineJson::operator()(const VoucherLine& line) { return lineJson(line, account(line.accountId)); }

// One LineJson per call, so lines of the same voucher share account and group lookups.
Json voucherJson(TenantDb& db, const Voucher& v, const std::vector<VoucherLine>& lines) {
  auto [record, tail] = voucherJsonParts(db, v);
  LineJson lineOf(db);
  Json list = Json::array();
  for (const auto& line : lines) list.push_back(lineOf(line));
  record["accountingVoucherLines"] = std::move(list);
  // The tail keys are moved into the record after the lines are set.
  for (auto& [key, value] : tail.items()) record[key] = std::move(value);
  return record;
}

}  // namespace kez::server
