/*
 * Closes and reopens a fiscal year ("book") and keeps its voucher lock. planClosing reads
 * certified turnover per account and builds three planned vouchers: a closing one that moves
 * income and expense balances onto a result account, a final one that takes every remaining
 * balance off at the book's end, and an opening one that sets those balances in the following
 * book, which nextBook finds or lays out. closeBook refuses uncertified vouchers or a missing
 * result account, stores the three vouchers certified, records them in book_closings and locks the
 * book to its last day. reopenBook undoes this from that row, and refuseLocked checks dates
 * against a book's lock.
 */
#include "book_closing.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "chart.h"
#include "counted_lines.h"
#include "jalali.h"
#include "messages.h"
#include "nullable_column.h"
#include "search_text.h"
#include "voucher_store.h"

namespace kez::server {

namespace {

// Voucher types given to the opening, closing and final vouchers.
constexpr long long kOpeningType = 2;
constexpr long long kClosingType = 5;
constexpr long long kFinalType = 7;
// Entity types: isTemporary treats kIncome and kExpense as accounts closed each year, and leaf
// accounts of kEquity are the candidate result accounts.
constexpr long long kIncome = 31;
constexpr long long kExpense = 32;
constexpr long long kEquity = 17;
// Uncertified vouchers a refusal names before it says how many more remain.
constexpr std::size_t kNamedVouchers = 20;

// Refusal texts. uncertifiedRefusal joins the uncertified prefix and the more-vouchers pieces, and
// refuseLocked wraps a Jalali date in kLockedPrefix and kLockedSuffix.
constexpr const char* kAlreadyClosed = "این سال مالی پیش‌تر بسته شده است.";
constexpr const char* kNotClosed = "این سال مالی بسته نشده است که بازگشایی شود.";
constexpr const char* kUncertifiedPrefix = "پیش از بستن سال مالی همه اسناد را قطعی یا باطل کنید؛ اسناد غیر قطعی: ";
constexpr const char* kMoreVouchersPrefix = " و ";
constexpr const char* kMoreVouchersSuffix = " سند دیگر";
constexpr const char* kNoResultAccount =
    "حساب نتیجه باید حسابی بدون زیرحساب از گروه‌های حقوق صاحبان سهام باشد؛ چنین حسابی در این دفتر نیست.";
constexpr const char* kBadResultAccount = "حساب نتیجه باید حسابی بدون زیرحساب از گروه‌های حقوق صاحبان سهام باشد.";
constexpr const char* kNextBookUsed =
    "سال مالی بعد پس از بستن این سال سند دیگری دارد؛ بازگشایی فقط پیش از ثبت سند در سال بعد ممکن است.";
constexpr const char* kClosedLock = "قفل سال مالی بسته شده فقط با بازگشایی آن برداشته می‌شود.";
constexpr const char* kBadLockDay = "قفل اسناد فقط تا پایان یکی از ماه‌های همین سال مالی ممکن است.";
constexpr const char* kLockedPrefix = "اسناد این سال مالی تا تاریخ ";
constexpr const char* kLockedSuffix = " قفل شده‌اند؛ سندی با این تاریخ ثبت، ویرایش، ابطال، قطعی یا غیر قطعی نمی‌شود.";
// Voucher descriptions; planClosing appends the book's name to each.
constexpr const char* kClosingDescription = "بستن حساب‌های درآمد و هزینه در پایان ";
constexpr const char* kFinalDescription = "بستن حساب‌های دائمی در پایان ";
constexpr const char* kOpeningDescription = "مانده‌های ابتدای دوره از ";

// Year, month and day, zero-padded to YYYY-MM-DD.
std::string dayText(const CivilDate& d) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
  return text;
}

// Takes the day part of an ISO timestamp. The fields are fixed-width and zero-padded, so these
// strings compare in date order.
std::string dayOf(const std::string& iso) { return iso.substr(0, 10); }

bool isTemporary(long long entityType) { return entityType == kIncome || entityType == kExpense; }

// Lines for `balance` (debit minus credit) of the account, in pieces no line
// exceeds: on the other side when `reverse` (taking it off the account), else
// on its own side (opening it).
void addLines(PlannedVoucher& v, long long accountId, long long balance, bool reverse) {
  if (balance == 0) return;
  // A positive balance is a debit. For example, a balance of -500 with reverse gives debitSide =
  // (false != true) = true, a 500 debit that zeroes the credit.
  const bool debitSide = (balance > 0) != reverse;
  // The magnitude of a negative 64-bit balance fits in unsigned arithmetic.
  unsigned long long left = balance > 0 ? static_cast<unsigned long long>(balance)
                                        : 0ULL - static_cast<unsigned long long>(balance);
  while (left > 0) {
    // Each piece is capped at kMaxLineAmount; a balance of 2.5 times the cap gives two full lines
    // and one half line.
    const long long piece = static_cast<long long>(std::min<unsigned long long>(left, kMaxLineAmount));
    left -= static_cast<unsigned long long>(piece);
    v.lines.push_back({accountId, debitSide ? piece : 0, debitSide ? 0 : piece});
    v.debit = checkedAdd(v.debit, debitSide ? piece : 0);
    v.credit = checkedAdd(v.credit, debitSide ? 0 : piece);
  }
}

// Returns pairs of (id, number) for live, uncertified vouchers of the book, ordered by number.
std::vector<std::pair<long long, long long>> uncertifiedVouchers(TenantDb& db, long long bookId) {
  std::vector<std::pair<long long, long long>> out;
  long long id = 0, number = 0;
  soci::statement st = (db.prepare("SELECT voucher_id, voucher_number FROM accounting_vouchers "
                                   "WHERE tenant_id = :tenant AND fiscal_year_id = :year "
                                   "AND deleted_date_time IS NULL AND certained_date_time IS NULL "
                                   "ORDER BY voucher_number"),
                        soci::into(id), soci::into(number), soci::use(bookId, "year"));
  st.execute();
  while (st.fetch()) out.emplace_back(id, number);
  return out;
}

// The book that follows `book`: the one starting the day after it ends, or
// a new one (id 0) from that day to the end of its Jalali year (a book that
// does not start on 1 Farvardin: as many days as `book`). 409 when another
// book overlaps those dates.
FiscalYear nextBook(TenantDb& db, const FiscalYear& book) {
  const CivilDate start = dayAfter(civilOf(*book.end));
  const auto startDay = dayText(start);
  const auto years = tenantFiscalYears(db);
  for (const auto& other : years) {
    // An existing book starting that day is returned as is, without the overlap check below.
    if (other.start && dayOf(*other.start) == startDay) return other;
  }
  FiscalYear next;
  const int jy = jalaliYearOf(start);
  next.start = startDay + "T00:00:00.000";
  // A book starting on 1 Farvardin runs to the day before the next Nowruz.
  if (toJalali(start) == JalaliDate{jy, 1, 1}) {
    next.end = dayText(dayBefore(nowruz(jy + 1))) + "T23:59:59.000";
  } else {
    CivilDate end = start;
    // Advances end once per day from book.start to book.end, so a 10-day book, taking 9 steps,
    // gives a next book ending 9 days after its start: 10 days again.
    for (CivilDate d = civilOf(*book.start); !(d == civilOf(*book.end)); d = dayAfter(d)) end = dayAfter(end);
    next.end = dayText(end) + "T23:59:59.000";
  }
  next.name = std::string(msg::kFiscalYearTemplatePrefix) + std::to_string(jy);
  for (const auto& other : years) {
    // Names are compared after searchNormal; a clash adds the start day in parentheses.
    if (searchNormal(other.name) == searchNormal(next.name)) next.name += " (" + startDay + ")";
  }
  for (const auto& other : years) {
    // The ISO timestamps compare as strings, and the ranges are closed, so sharing even one day
    // counts as overlap.
    if (other.start && other.end && *other.start <= *next.end && *next.start <= *other.end) {
      throw Refusal(409, std::string(msg::kFiscalYearOverlapPrefix) + other.name + msg::kFiscalYearOverlapSuffix);
    }
  }
  return next;
}

std::string uncertifiedRefusal(const std::vector<std::pair<long long, long long>>& numbers) {
  std::string text = kUncertifiedPrefix;
  for (std::size_t i = 0; i < numbers.size() && i < kNamedVouchers; ++i) {
    // With 25 numbers, the first 20 are listed, then the prefix, the count 5 and the suffix.
    text += (i ? "، " : "") + std::to_string(numbers[i].second);
  }
  if (numbers.size() > kNamedVouchers) {
    text += kMoreVouchersPrefix + std::to_string(numbers.size() - kNamedVouchers) + kMoreVouchersSuffix;
  }
  return text;
}

// Stores a planned voucher certified, in `bookId`; none when it has no lines.
std::optional<long long> store(TenantDb& db, long long bookId, const PlannedVoucher& plan, const std::string& now,
                               std::optional<long long> pointId, long long owner) {
  // A plan without lines stores nothing, so its id in ClosingDone stays empty and reopenBook skips
  // it.
  if (plan.lines.empty()) return std::nullopt;
  // Totals above kMaxSum are refused before any row is inserted.
  if (plan.debit > kMaxSum || plan.credit > kMaxSum) throw Refusal(409, msg::kVoucherTotalOverflow);
  Voucher v;
  v.fiscalYearId = bookId;
  v.type = plan.type;
  v.date = plan.date;
  v.description = plan.description;
  v.createdAt = now;
  v.createdPoint = pointId;
  v.owner = owner;
  insertVoucher(db, v);
  // Lines are summed per account so rollUpFits is checked once per account, with the voucher's
  // whole effect on it.
  std::unordered_map<long long, std::pair<long long, long long>> byAccount;
  for (const auto& line : plan.lines) {
    auto& sums = byAccount[line.accountId];
    sums.first += line.debit;
    sums.second += line.credit;
  }
  for (const auto& [account, sums] : byAccount) {
    // Checked before appendLines, so no line goes in while a sum would overflow.
    if (!rollUpFits(db, v, account, sums.first, sums.second)) throw Refusal(409, msg::kBookSumOverflow);
  }
  std::vector<VoucherLine> lines;
  lines.reserve(plan.lines.size());
  for (const auto& planned : plan.lines) {
    VoucherLine line;
    line.accountId = planned.accountId;
    line.debit = planned.debit;
    line.credit = planned.credit;
    // A missing point is stored on each line as 0.
    line.pointId = pointId.value_or(0);
    lines.push_back(line);
  }
  appendLines(db, v, lines);
  v.lineCount = static_cast<long long>(lines.size());
  v.sumDebit = plan.debit;
  v.sumCredit = plan.credit;
  // The totals are set on v before the slot check, which runs ahead of certifying.
  if (!voucherFitsSlot(db, v, v.type, true)) throw Refusal(409, msg::kBookSumOverflow);
  setVoucherCertified(db, v.id, now, pointId);
  return v.id;
}

// lock_before keeps the lock the book had before closing, taken from the copy closeBook got before
// it set the new lock, so reopenBook can restore it. Each optional becomes a value and indicator
// pair for soci.
void storeClosingRow(TenantDb& db, const FiscalYear& book, const ClosingDone& done,
                     std::optional<long long> resultAccountId, const std::string& now) {
  auto result = Nullable<long long>::of(resultAccountId);
  auto closing = Nullable<long long>::of(done.closingVoucherId);
  auto finalClosing = Nullable<long long>::of(done.finalVoucherId);
  auto opening = Nullable<long long>::of(done.openingVoucherId);
  auto lockBefore = Nullable<std::string>::of(book.lockDate);
  db.once("INSERT INTO book_closings (tenant_id, fiscal_year_id, next_fiscal_year_id, result_account_id, "
          "closing_voucher_id, final_voucher_id, opening_voucher_id, lock_before, closed_date_time) VALUES "
          "(:tenant, :book, :next, :result, :closing, :final, :opening, :lock, :at)"),
      soci::use(book.id, "book"), soci::use(done.next.id, "next"), soci::use(result.value, result.ind, "result"),
      soci::use(closing.value, closing.ind, "closing"), soci::use(finalClosing.value, finalClosing.ind, "final"),
      soci::use(opening.value, opening.ind, "opening"), soci::use(lockBefore.value, lockBefore.ind, "lock"),
      soci::use(now, "at");
}

}  // namespace

// Converts an ISO day to its Jalali date as year/month/day, then swaps each ASCII digit for the
// matching Persian digit and keeps the slashes.
std::string jalaliDayText(const std::string& isoDay) {
  const auto j = toJalali(civilOf(isoDay));
  char ascii[16];
  std::snprintf(ascii, sizeof ascii, "%04d/%02d/%02d", j.year, j.month, j.day);
  static const char* const kDigits[] = {"۰", "۱", "۲", "۳", "۴", "۵", "۶", "۷", "۸", "۹"};
  std::string out;
  for (const char* c = ascii; *c; ++c) out += *c >= '0' && *c <= '9' ? kDigits[*c - '0'] : std::string(1, *c);
  return out;
}

// Does not refuse uncertified vouchers or a missing result account; it records them in the plan
// and leaves the refusal to closeBook.
ClosingPlan planClosing(TenantDb& db, const FiscalYear& book, std::optional<long long> resultAccountId) {
  ClosingPlan plan;
  plan.book = book;
  plan.uncertified = uncertifiedVouchers(db, book.id);
  plan.next = nextBook(db, book);

  const auto chart = readChart(db);
  for (const auto& a : chart.accounts) {
    // Only leaf accounts of the equity type can hold the result.
    if (a.entityType == kEquity && !a.hasChild) plan.resultAccounts.push_back({a.id, a.fullCode, a.fullName});
  }
  // A requested result account must be one of the candidates, or a 400 follows. Without a request,
  // the first candidate is picked.
  if (resultAccountId) {
    const bool known = std::any_of(plan.resultAccounts.begin(), plan.resultAccounts.end(),
                                   [&](const ResultAccount& r) { return r.accountId == *resultAccountId; });
    if (!known) throw Refusal(400, kBadResultAccount);
    plan.resultAccountId = resultAccountId;
  } else if (!plan.resultAccounts.empty()) {
    plan.resultAccountId = plan.resultAccounts.front().accountId;
  }

  LineFilter filter;
  filter.fiscalYearId = book.id;
  filter.certifiedOnly = true;
  // Only certified lines of this book count.
  const CountedLines lines(filter);
  const auto posted = postedTurnover(db, lines);

  // The result: income and expense balances summed (negative is a profit,
  // a credit balance).
  long long result = 0;
  for (const auto& a : chart.accounts) {
    const auto it = posted.find(a.id);
    if (it == posted.end() || !isTemporary(a.entityType)) continue;
    // For example, an income credit of 1000 gives -1000, and an expense debit of 600 gives +600.
    // The result is -400, a profit.
    result = checkedAdd(result, it->second.debit - it->second.credit);
  }
  for (const auto& a : chart.accounts) {
    const auto it = posted.find(a.id);
    const long long before = it == posted.end() ? 0 : it->second.debit - it->second.credit;
    // Temporary accounts end at zero, others keep their balance, and the result account also takes
    // the result.
    long long after = isTemporary(a.entityType) ? 0 : before;
    if (plan.resultAccountId && a.id == *plan.resultAccountId) after = checkedAdd(after, result);
    if (before == 0 && after == 0) continue;
    plan.balances.push_back({a.id, a.fullCode, a.fullName, isTemporary(a.entityType), before, after});
  }
  // Without income or expense to close, no result account is needed.
  const bool toClose = std::any_of(plan.balances.begin(), plan.balances.end(),
                                   [](const ClosingBalance& b) { return b.temporary && b.before != 0; });
  // The vouchers are left unset here, and closeBook reads this case through opening.type.
  if (toClose && !plan.resultAccountId) return plan;

  plan.closing = {kClosingType, *book.end, kClosingDescription + book.name, {}, 0, 0};
  plan.finalClosing = {kFinalType, *book.end, kFinalDescription + book.name, {}, 0, 0};
  plan.opening = {kOpeningType, *plan.next.start, kOpeningDescription + book.name, {}, 0, 0};
  for (const auto& b : plan.balances) {
    // Each temporary balance is reversed, then the result goes on the result account's own side.
    // In the example above, 1000 debit and 600 credit are balanced by a 400 credit, so the closing
    // voucher balances.
    if (b.temporary) addLines(plan.closing, b.accountId, b.before, true);
  }
  if (plan.resultAccountId) addLines(plan.closing, *plan.resultAccountId, result, false);
  for (const auto& b : plan.balances) {
    if (b.temporary) continue;
    // The final voucher takes each permanent after-balance off at the book's end, and the opening
    // voucher sets the same amounts at the next book's start.
    addLines(plan.finalClosing, b.accountId, b.after, true);
    addLines(plan.opening, b.accountId, b.after, false);
  }
  return plan;
}

ClosingDone closeBook(TenantDb& db, const FiscalYear& book, std::optional<long long> resultAccountId,
                      const std::string& now, std::optional<long long> pointId) {
  if (book.closed) throw Refusal(409, kAlreadyClosed);
  const auto plan = planClosing(db, book, resultAccountId);
  if (!plan.uncertified.empty()) throw Refusal(409, uncertifiedRefusal(plan.uncertified));
  if (plan.opening.type == 0) throw Refusal(409, kNoResultAccount);
  ClosingDone done;
  done.next = plan.next;
  // A new book is inserted only when nextBook laid one out (id 0).
  if (done.next.id == 0) done.next.id = insertFiscalYear(db, done.next);
  // The opening voucher is dated at the next book's start, so that date must not be locked.
  refuseLocked(db, done.next.id, done.next.start);
  done.closingVoucherId = store(db, book.id, plan.closing, now, pointId, 0);
  done.finalVoucherId = store(db, book.id, plan.finalClosing, now, pointId, 0);
  done.openingVoucherId = store(db, done.next.id, plan.opening, now, pointId, 0);
  // Runs before setFiscalYearLock, so the row records the lock the book had before closing.
  storeClosingRow(db, book, done, plan.resultAccountId, now);
  setFiscalYearLock(db, book.id, dayOf(*book.end));
  // Both books are read back so the caller gets their stored state.
  done.book = *readFiscalYear(db, book.id);
  done.next = *readFiscalYear(db, done.next.id);
  return done;
}

FiscalYear reopenBook(TenantDb& db, const FiscalYear& book, const std::string& now,
                      std::optional<long long> pointId) {
  long long next = 0;
  Nullable<long long> closing, finalClosing, opening;
  Nullable<std::string> lockBefore;
  db.once("SELECT next_fiscal_year_id, closing_voucher_id, final_voucher_id, opening_voucher_id, lock_before "
          "FROM book_closings WHERE tenant_id = :tenant AND fiscal_year_id = :book"),
      soci::into(next), soci::into(closing.value, closing.ind), soci::into(finalClosing.value, finalClosing.ind),
      soci::into(opening.value, opening.ind), soci::into(lockBefore.value, lockBefore.ind),
      soci::use(book.id, "book");
  // Without a book_closings row, the book was never closed.
  if (!db.gotData()) throw Refusal(409, kNotClosed);
  const std::optional<long long> ids[] = {closing.get(), finalClosing.get(), opening.get()};

  // Nothing of the next book may stand on the opening it would lose.
  const long long openingId = ids[2].value_or(0);
  // Counts live vouchers in the next book other than the opening. With no opening id, openingId is
  // 0, so every voucher counts.
  int others = 0;
  db.once("SELECT COUNT(*) FROM accounting_vouchers WHERE tenant_id = :tenant AND fiscal_year_id = :next "
          "AND deleted_date_time IS NULL AND voucher_id <> :opening"),
      soci::into(others), soci::use(next, "next"), soci::use(openingId, "opening");
  if (others > 0) throw Refusal(409, kNextBookUsed);
  if (ids[2]) {
    const auto v = readVoucher(db, *ids[2]);
    // The opening is voided in the next book, so its date must not be locked there.
    if (v && !v->voided()) refuseLocked(db, next, v->date);
  }
  for (const auto& id : ids) {
    if (!id) continue;
    const auto v = readVoucher(db, *id);
    // Vouchers already voided or no longer found are skipped.
    if (v && !v->voided()) voidVoucher(db, *id, now, pointId);
  }
  db.once("DELETE FROM book_closings WHERE tenant_id = :tenant AND fiscal_year_id = :book"),
      soci::use(book.id, "book");
  // Restores the lock from before closing; a null value clears it.
  setFiscalYearLock(db, book.id, lockBefore.get());
  return *readFiscalYear(db, book.id);
}

void lockBook(TenantDb& db, const FiscalYear& book, const std::optional<std::string>& day) {
  // A closed book's lock came from closeBook, and only reopenBook removes it.
  if (book.closed) throw Refusal(409, kClosedLock);
  if (day) {
    // The day must fall inside the book and end a Jalali month; with no day given, the lock is
    // cleared.
    const bool inBook = book.start && book.end && dayOf(*book.start) <= *day && *day <= dayOf(*book.end);
    if (!inBook || !endsJalaliMonth(civilOf(*day))) throw Refusal(400, kBadLockDay);
  }
  setFiscalYearLock(db, book.id, day);
}

// Returns the lock when the date's day is on or before it. There is none when the date is missing,
// the book has no row or its lock is null.
std::optional<std::string> lockCovering(TenantDb& db, long long fiscalYearId, const std::optional<std::string>& date) {
  if (!date) return std::nullopt;
  std::string lock;
  soci::indicator lockInd = soci::i_null;
  db.once("SELECT lock_date FROM accounting_fiscal_years WHERE tenant_id = :tenant AND fiscal_year_id = :id"),
      soci::into(lock, lockInd), soci::use(fiscalYearId, "id");
  if (!db.gotData() || lockInd != soci::i_ok) return std::nullopt;
  if (dayOf(*date) > lock) return std::nullopt;
  return lock;
}

void refuseLocked(TenantDb& db, long long fiscalYearId, const std::optional<std::string>& date) {
  if (const auto lock = lockCovering(db, fiscalYearId, date)) {
    throw Refusal(409, kLockedPrefix + jalaliDayText(*lock) + kLockedSuffix);
  }
}

}  // namespace kez::server
