#pragma once

// The end of a book's year and its locked dates.
//
// Closing moves every balance of the book by three certified vouchers: the
// income and expense accounts into a result account of equity (type 5, on
// the book's last day), every other account to zero (type 7, the same day),
// and every other account's balance into the next book (type 2, on its
// first day; the book is made when missing). The balances come from the one
// counting rule over the book's certified, non-voided vouchers. Closing
// locks the book to its end; reopening voids the three vouchers while the
// next book holds nothing else, and puts the lock back as it was.
//
// A lock day of a book keeps every voucher dated on or before it as it is:
// not inserted, changed, voided, certified or uncertified.

#include <optional>
#include <string>
#include <vector>

#include "book_store.h"
#include "http_api.h"

namespace kez::server {

// One account's balance in the book and after the closing of the income and
// expense accounts (what the next book opens with), debit minus credit.
struct ClosingBalance {
  long long accountId = 0;
  std::string fullCode;
  std::string fullName;
  bool temporary = false;  // income or expense
  long long before = 0;
  long long after = 0;
};

struct PlannedLine {
  long long accountId = 0;
  long long debit = 0;
  long long credit = 0;
};

struct PlannedVoucher {
  long long type = 0;
  std::string date;
  std::string description;
  std::vector<PlannedLine> lines;
  long long debit = 0;
  long long credit = 0;
};

struct ResultAccount {
  long long accountId = 0;
  std::string fullCode;
  std::string fullName;
};

struct ClosingPlan {
  FiscalYear book;
  // The book's vouchers that are neither certified nor voided, by number:
  // (id, number).
  std::vector<std::pair<long long, long long>> uncertified;
  // The accounts the result may go to: equity accounts without sub-accounts.
  std::vector<ResultAccount> resultAccounts;
  std::optional<long long> resultAccountId;
  std::vector<ClosingBalance> balances;  // every account with a balance, in the chart's order
  PlannedVoucher closing;                // income and expense into the result account
  PlannedVoucher finalClosing;           // every other account to zero
  PlannedVoucher opening;                // in the next book
  FiscalYear next;                       // id 0: made by the closing
};

// What closing the book would write, refused (409) when the next book's
// dates cannot follow it, (400) when the result account is not one of the
// plan's result accounts. Without a result account the first of them is
// taken; with none, while income or expense has a balance, the plan has no
// vouchers (their `type` stays 0).
ClosingPlan planClosing(TenantDb& db, const FiscalYear& book, std::optional<long long> resultAccountId);

struct ClosingDone {
  FiscalYear book;
  FiscalYear next;
  std::optional<long long> closingVoucherId;
  std::optional<long long> finalVoucherId;
  std::optional<long long> openingVoucherId;
};

// Closes the book as planned, in the caller's write transaction; refused
// (409) when it is closed, has uncertified vouchers (named in the message)
// or has income or expense to close and no result account.
ClosingDone closeBook(TenantDb& db, const FiscalYear& book, std::optional<long long> resultAccountId,
                      const std::string& now, std::optional<long long> pointId);

// Undoes the closing; refused (409) when the book is not closed or the next
// book holds a voucher the closing did not make.
FiscalYear reopenBook(TenantDb& db, const FiscalYear& book, const std::string& now,
                      std::optional<long long> pointId);

// Locks the book's vouchers up to the end of `day` ("YYYY-MM-DD", the last
// day of a Jalali month within the book), or unlocks it (none); refused on a
// closed book.
void lockBook(TenantDb& db, const FiscalYear& book, const std::optional<std::string>& day);

// The lock day of book `fiscalYearId` when `date` (an ISO date-time) lies on
// or before it; none when the date is free or absent.
std::optional<std::string> lockCovering(TenantDb& db, long long fiscalYearId, const std::optional<std::string>& date);
// A 409 refusal naming the lock day when lockCovering() finds one.
void refuseLocked(TenantDb& db, long long fiscalYearId, const std::optional<std::string>& date);

// "۱۴۰۳/۱۲/۳۰": the Jalali form of an ISO day, in Persian digits.
std::string jalaliDayText(const std::string& isoDay);

}  // namespace kez::server
