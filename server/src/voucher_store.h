#pragma once

// Accounting vouchers and their lines as stored, read and written through the
// tenant-bound handle, and their JSON forms as the client reads them.
//
// A voucher row keeps its line count and its debit and credit totals; every
// line write changes them in the same statement group (the request's one
// transaction). Lines are numbered 1..n without gaps: an insert at an
// existing number moves the following lines down, a delete moves them up.
// Both moves are two set-based UPDATEs through negative numbers, so the
// unique index on (voucher, line number) holds after every row on both
// engines.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "http_api.h"

namespace kez::server {

// The largest page of lines one request may ask for.
inline constexpr long long kMaxLinePageSize = 10'000;
// The largest amount of one line: far below 2^53, so every reader of the
// JSON, one that reads numbers as doubles included, reads it exactly.
inline constexpr long long kMaxLineAmount = 1'000'000'000'000'000LL;
// The largest a voucher's total or a rolled-up sum of a book (one slot of
// account_turnover: book, account, voucher type, certified or not) may reach:
// 2^53 - 1, the largest whole number a double holds exactly, so sums stay
// exact in 64 bits here, in SQL and in the client's own additions.
inline constexpr long long kMaxSum = (1LL << 53) - 1;
inline constexpr long long kNormalVoucherType = 3;

struct Voucher {
  long long id = 0;
  long long number = 0;
  long long fiscalYearId = 0;
  bool creatorType = false;
  std::string description;
  std::string longDescription;
  long long type = kNormalVoucherType;
  bool reality = false;
  long long owner = 0;
  std::optional<long long> createdPoint;
  std::optional<long long> certainedPoint;
  std::optional<long long> deletedPoint;
  std::optional<std::string> date;
  std::optional<std::string> certainedAt;
  std::optional<std::string> createdAt;
  std::optional<std::string> deletedAt;
  long long lineCount = 0;
  long long sumDebit = 0;
  long long sumCredit = 0;
  bool certified() const { return certainedAt.has_value(); }
  bool voided() const { return deletedAt.has_value(); }
};

struct VoucherLine {
  long long id = 0;
  long long voucherId = 0;
  long long number = 0;
  long long accountId = 0;
  std::string description;
  long long debit = 0;
  long long credit = 0;
  std::optional<std::string> date;
  long long referToLineGroup = 0;
  long long pointId = 0;
};

// The voucher types a voucher may have: 2 opening, 3 normal, 5 closing of
// accounts, 7 final closing.
inline constexpr std::array<long long, 4> kVoucherTypes = {2, 3, 5, 7};
bool isVoucherType(long long value);

std::optional<Voucher> readVoucher(TenantDb& db, long long id);
// The voucher with the highest number of the book.
std::optional<long long> latestVoucher(TenantDb& db, long long fiscalYearId);
// One above the highest number of the book.
long long nextVoucherNumber(TenantDb& db, long long fiscalYearId);
// Stores a new voucher under the next number of its book (read and written
// in the caller's write transaction); sets its id and number.
void insertVoucher(TenantDb& db, Voucher& voucher);
// Writes the header fields a save may change.
void updateVoucherHeader(TenantDb& db, const Voucher& voucher);
void voidVoucher(TenantDb& db, long long id, const std::string& at, std::optional<long long> point);
// Certifies (a time given) or uncertifies (none).
void setVoucherCertified(TenantDb& db, long long id, const std::optional<std::string>& at,
                         std::optional<long long> point);
bool fiscalYearHasVouchers(TenantDb& db, long long fiscalYearId);
// The earliest and latest date of the book's vouchers (voided ones too); none
// when it has no dated voucher.
std::optional<std::pair<std::string, std::string>> voucherDateSpan(TenantDb& db, long long fiscalYearId);

// The vouchers of the ids that are the tenant's, in the ids' order.
std::vector<Voucher> readVouchers(TenantDb& db, const std::vector<long long>& ids);
// Every line of the vouchers, by voucher id and line number: for vouchers
// whose lines together are few.
std::vector<VoucherLine> readLinesOf(TenantDb& db, const std::vector<long long>& voucherIds);
std::optional<VoucherLine> readLine(TenantDb& db, long long voucherId, long long lineId);
// The lines numbered from..to, in order (a range of the line-number index).
std::vector<VoucherLine> readLines(TenantDb& db, long long voucherId, long long from, long long to);
// Stores a new line at line.number when that is 1..n (the lines from there
// move down), else as line n+1; adds it to the voucher's count and totals.
// The caller has checked that the totals do not overflow.
VoucherLine insertLine(TenantDb& db, const Voucher& voucher, VoucherLine line);
// Stores the lines after the voucher's last (numbered lineCount+1 on), many
// rows a statement, and moves its count and totals once. The caller has
// checked the caps and sums.
void appendLines(TenantDb& db, const Voucher& voucher, const std::vector<VoucherLine>& lines);
// Writes a line's values in place (its number stays) and moves the totals.
void changeLine(TenantDb& db, const VoucherLine& old, const VoucherLine& line);
// Removes the line; the following lines move up; count and totals drop.
void deleteLine(TenantDb& db, const VoucherLine& line);

// Whether adding `debit` and `credit` (negative takes away) to the rolled-up
// sums of `accountId` in the voucher's slot (its book, type and whether
// certified) keeps them within kMaxSum. A voided voucher counts in no slot.
bool rollUpFits(TenantDb& db, const Voucher& voucher, long long accountId, long long debit, long long credit);
// Whether the voucher's lines, added to the slots of `type` and `certified`
// of its book, keep every rolled-up sum within kMaxSum.
bool voucherFitsSlot(TenantDb& db, const Voucher& voucher, long long type, bool certified);

// An account lines may name: one of the tenant's without child accounts.
bool isPostableAccount(TenantDb& db, long long accountId);

// isPostableAccount asked once per account, for the many lines of one request.
class PostableAccounts {
 public:
  explicit PostableAccounts(TenantDb& db) : db_(db) {}
  bool operator()(long long accountId);

 private:
  TenantDb& db_;
  std::unordered_map<long long, bool> known_;
};
bool accountHasLines(TenantDb& db, long long accountId);

// The page of lines a reply carries: page 0 is 1, -1 and a page past the end
// are the last page; a voucher without lines has the one page 1.
struct LinePage {
  long long number = 1;
  long long first = 1;  // line numbers first..last
  long long last = 0;
};
LinePage linePage(long long lineCount, long long pageSize, long long page);

// The chart point through which the caller acts in the tenant (its first
// active one on the caller's position) and its personnel code.
struct CallerPoint {
  long long pointId = 0;
  long long personnelCode = 0;
};
std::optional<CallerPoint> callerPoint(TenantDb& db, long long personCode, long long positionId,
                                       const std::string& now);

// The voucher with the given lines; accounts are read once per reply.
Json voucherJson(TenantDb& db, const Voucher& voucher, const std::vector<VoucherLine>& lines);

// A voucher's record in the two parts around its list of lines, for a reply
// that writes the lines as it reads them: the fields before
// "accountingVoucherLines" and those after it, in voucherJson's order.
struct VoucherJsonParts {
  Json head;
  Json tail;
};
VoucherJsonParts voucherJsonParts(TenantDb& db, const Voucher& voucher);

// A line's record with its account, each account (and its parents and group)
// read once.
class LineJson {
 public:
  explicit LineJson(TenantDb& db) : db_(db) {}
  Json operator()(const VoucherLine& line);

 private:
  // An account's record with its parents' and its group's, each read once.
  Json account(long long id);
  Json group(long long code);

  static constexpr std::size_t kMaxAccounts = 10000;
  TenantDb& db_;
  std::map<long long, Json> accounts_;
  std::map<long long, Json> groups_;
};

}  // namespace kez::server
