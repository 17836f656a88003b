#include "demo.h"

#include "account_store.h"
#include "book_store.h"
#include "crypto.h"
#include "org_store.h"
#include "voucher_store.h"

#include <ctime>
#include <iterator>
#include <random>
#include <vector>

namespace kez::server {

namespace {

const std::string kStateKey = "demo_user_id";
constexpr const char* kCompanyTitle = "شرکت نمونه";
constexpr const char* kOwnerName = "مدیر نمونه";
constexpr const char* kUserFirstName = "کاربر";
constexpr const char* kUserLastName = "نمونه";
const std::string kGroupsKey = "demo_groups";

// One group of each entity type, so that every form and filter has rows.
struct DemoGroup {
  long long entityType;
  const char* name;
  const char* description;
};
const DemoGroup kDemoGroups[] = {
    {11, "دارایی های جاری", "صندوق، بانک، حساب‌های دریافتنی و موجودی کالا"},
    {12, "دارایی های غیر جاری", "زمین، ساختمان، اثاثه و وسایل نقلیه"},
    {13, "استهلاک انباشته", "استهلاک انباشته دارایی‌های ثابت"},
    {15, "بدهی های جاری", "حساب‌های پرداختنی و پیش‌دریافت‌ها"},
    {16, "بدهی های غیر جاری", "وام‌های بلندمدت"},
    {17, "حقوق صاحبان سهام", "سرمایه و سود انباشته"},
    {21, "حساب‌های انتظامی", "تضمین‌ها و اسناد امانی"},
    {22, "طرف حساب‌های انتظامی", "طرف تضمین‌ها و اسناد امانی"},
    {31, "درآمدها", "فروش کالا و خدمات"},
    {32, "هزینه‌ها", "هزینه‌های اداری، حقوق و دستمزد"},
};

// Once per data folder, also for a demo made before groups existed.
void ensureDemoGroups(soci::session& sql, long long userId) {
  std::string done;
  sql << "SELECT value FROM server_state WHERE key = :k", soci::into(done), soci::use(kGroupsKey);
  if (sql.got_data()) return;
  long long tenantId = 0;
  sql << "SELECT p.tenant_id FROM users u JOIN persons p ON p.code = u.person_code WHERE u.user_id = :u",
      soci::into(tenantId), soci::use(userId);
  TenantDb db(sql, tenantId);
  for (const auto& group : kDemoGroups) {
    insertAccountGroup(db, {0, group.name, group.entityType, group.description});
  }
  const std::string yes = "1";
  sql << "INSERT INTO server_state (key, value) VALUES (:k, :v)", soci::use(kGroupsKey), soci::use(yes);
}

const std::string kChartKey = "demo_chart";

// A standard chart for a small trading company, depth first: each row hangs
// under the last row one level up; a level-1 row names its group's entity type.
struct DemoAccount {
  int level;
  long long entityType;  // level 1 only
  const char* code;
  const char* name;
  long long nature;  // 1 debit, 2 credit, 3 debit by nature, 4 credit by nature
};
const DemoAccount kDemoChart[] = {
    {1, 11, "1", "موجودی نقد و بانک", 3},
    {2, 0, "01", "صندوق", 3},
    {3, 0, "001", "صندوق ریالی", 3},
    {3, 0, "002", "تنخواه گردان", 3},
    {2, 0, "02", "بانک‌ها", 3},
    {3, 0, "001", "بانک ملی - جاری", 3},
    {4, 0, "01", "شعبه مرکزی", 3},
    {4, 0, "02", "شعبه بازار", 3},
    {3, 0, "002", "بانک ملت - جاری", 3},
    {3, 0, "003", "بانک صادرات - سپرده", 3},
    {1, 11, "2", "حساب‌ها و اسناد دریافتنی", 3},
    {2, 0, "01", "حساب‌های دریافتنی تجاری", 3},
    {3, 0, "001", "فروشگاه آرمان", 1},
    {3, 0, "002", "شرکت پارس کالا", 1},
    {3, 0, "003", "بازرگانی نیک", 1},
    {2, 0, "02", "اسناد دریافتنی", 3},
    {3, 0, "001", "چک‌های در جریان وصول", 3},
    {1, 11, "3", "موجودی کالا", 3},
    {2, 0, "01", "کالای تجاری", 3},
    {3, 0, "001", "لوازم خانگی", 3},
    {3, 0, "002", "لوازم التحریر", 3},
    {2, 0, "02", "کالای در راه", 3},
    {1, 11, "4", "پیش‌پرداخت‌ها", 3},
    {2, 0, "01", "پیش‌پرداخت خرید کالا", 3},
    {2, 0, "02", "پیش‌پرداخت اجاره", 3},
    {1, 12, "5", "دارایی‌های ثابت مشهود", 3},
    {2, 0, "01", "ساختمان", 3},
    {2, 0, "02", "اثاثه و منصوبات", 3},
    {2, 0, "03", "وسایل نقلیه", 3},
    {1, 13, "6", "استهلاک انباشته", 4},
    {2, 0, "01", "استهلاک انباشته ساختمان", 4},
    {2, 0, "02", "استهلاک انباشته اثاثه", 4},
    {2, 0, "03", "استهلاک انباشته وسایل نقلیه", 4},
    {1, 15, "7", "حساب‌ها و اسناد پرداختنی", 4},
    {2, 0, "01", "حساب‌های پرداختنی تجاری", 4},
    {3, 0, "001", "شرکت تولیدی البرز", 2},
    {3, 0, "002", "پخش سراسری مهر", 2},
    {2, 0, "02", "اسناد پرداختنی", 4},
    {2, 0, "03", "مالیات و عوارض پرداختنی", 4},
    {1, 16, "8", "وام‌های بلندمدت", 4},
    {2, 0, "01", "وام بانکی", 4},
    {1, 17, "9", "حقوق صاحبان سهام", 4},
    {2, 0, "01", "سرمایه", 4},
    {3, 0, "001", "سهم شریک اول", 4},
    {3, 0, "002", "سهم شریک دوم", 4},
    {2, 0, "02", "سود و زیان انباشته", 4},
    {1, 21, "10", "حساب‌های انتظامی", 3},
    {2, 0, "01", "اسناد تضمینی نزد دیگران", 3},
    {1, 22, "11", "طرف حساب‌های انتظامی", 4},
    {2, 0, "01", "طرف اسناد تضمینی نزد دیگران", 4},
    {1, 31, "12", "فروش", 4},
    {2, 0, "01", "فروش کالا", 4},
    {3, 0, "001", "فروش نقدی", 4},
    {3, 0, "002", "فروش نسیه", 4},
    {2, 0, "02", "برگشت از فروش و تخفیفات", 3},
    {2, 0, "03", "درآمد خدمات پس از فروش", 4},
    {1, 32, "13", "بهای تمام شده کالای فروش رفته", 3},
    {2, 0, "01", "بهای تمام شده فروش", 3},
    {1, 32, "14", "هزینه‌های اداری و فروش", 3},
    {2, 0, "01", "حقوق و دستمزد", 3},
    {2, 0, "02", "اجاره", 3},
    {2, 0, "03", "آب، برق و تلفن", 3},
    {2, 0, "04", "هزینه حمل کالا", 3},
    {2, 0, "05", "هزینه استهلاک", 3},
};

// Once per data folder, on the demo groups.
void ensureDemoChart(soci::session& sql, long long userId) {
  std::string done;
  sql << "SELECT value FROM server_state WHERE key = :k", soci::into(done), soci::use(kChartKey);
  if (sql.got_data()) return;
  long long tenantId = 0;
  sql << "SELECT p.tenant_id FROM users u JOIN persons p ON p.code = u.person_code WHERE u.user_id = :u",
      soci::into(tenantId), soci::use(userId);
  TenantDb db(sql, tenantId);
  long long parents[5] = {0, 0, 0, 0, 0};
  long long group = 0;
  soci::indicator groupInd = soci::i_null;
  for (const auto& row : kDemoChart) {
    if (row.level == 1) {
      db.once("SELECT MIN(code) FROM accounting_code_groups WHERE tenant_id = :tenant AND entity_type = :type"),
          soci::into(group, groupInd), soci::use(row.entityType, "type");
    }
    if (groupInd != soci::i_ok) continue;  // its group was deleted: the subtree is left out
    Account account;
    account.code = row.code;
    account.name = row.name;
    account.level = row.level;
    account.stateCode = row.nature;
    if (row.level > 1) account.parentId = parents[row.level - 1];
    account.groupCode = group;
    parents[row.level] = insertAccount(db, account);
  }
  const std::string yes = "1";
  sql << "INSERT INTO server_state (key, value) VALUES (:k, :v)", soci::use(kChartKey), soci::use(yes);
}

const std::string kVouchersKey = "demo_vouchers";

constexpr int kDemoVouchers = 300;
constexpr int kDemoLongVoucher = 150;    // the one with 2,000 lines
constexpr int kDemoLongVoucherPairs = 1000;
constexpr int kDemoVoidedVoucher = 5;
constexpr int kDemoCertifiedEvery = 7;

const char* const kDemoVoucherTexts[] = {
    "فروش نقدی کالا", "خرید کالا از تامین کننده", "پرداخت اجاره دفتر", "واریز به حساب بانک",
    "پرداخت حقوق ماهانه", "دریافت چک از مشتری", "پرداخت قبض آب، برق و تلفن", "هزینه حمل کالا",
};

// Date-time `days` days after the ISO local date-time `start`, at noon.
std::string dayAfter(const std::string& start, int days) {
  std::tm tm{};
  tm.tm_year = std::stoi(start.substr(0, 4)) - 1900;
  tm.tm_mon = std::stoi(start.substr(5, 2)) - 1;
  tm.tm_mday = std::stoi(start.substr(8, 2)) + days;
  tm.tm_hour = 12;
  tm.tm_isdst = -1;
  return isoLocal(static_cast<std::int64_t>(std::mktime(&tm)));
}

// A year of vouchers on the demo chart, once per data folder: balanced pairs
// of lines on the postable accounts, some certified, one voided, one long.
// Rows go in directly, in the start's one transaction, with their totals.
void ensureDemoVouchers(soci::session& sql, long long userId) {
  std::string done;
  sql << "SELECT value FROM server_state WHERE key = :k", soci::into(done), soci::use(kVouchersKey);
  if (sql.got_data()) return;
  long long tenantId = 0, personCode = 0;
  sql << "SELECT p.tenant_id, p.code FROM users u JOIN persons p ON p.code = u.person_code WHERE u.user_id = :u",
      soci::into(tenantId), soci::into(personCode), soci::use(userId);
  TenantDb db(sql, tenantId);
  long long yearId = 0;
  std::string start, end;
  soci::indicator startInd = soci::i_null, endInd = soci::i_null;
  db.once("SELECT fiscal_year_id, start_date, end_date FROM accounting_fiscal_years WHERE tenant_id = :tenant "
          "ORDER BY fiscal_year_id LIMIT 1"),
      soci::into(yearId), soci::into(start, startInd), soci::into(end, endInd);
  const bool haveYear = db.gotData();
  std::vector<long long> accounts;
  {
    long long id = 0;
    soci::statement st = (db.prepare("SELECT a.account_id FROM accounting_codes a WHERE a.tenant_id = :tenant "
                                     "AND NOT EXISTS (SELECT 1 FROM accounting_codes c WHERE c.tenant_id = a.tenant_id "
                                     "AND c.parent_account_id = a.account_id) ORDER BY a.account_id"),
                          soci::into(id));
    st.execute();
    while (st.fetch()) accounts.push_back(id);
  }
  const std::string yes = "1";
  if (!haveYear || startInd != soci::i_ok || endInd != soci::i_ok || accounts.size() < 2 ||
      fiscalYearHasVouchers(db, yearId)) {
    sql << "INSERT INTO server_state (key, value) VALUES (:k, :v)", soci::use(kVouchersKey), soci::use(yes);
    return;
  }
  long long pointId = 0, personnelCode = 0;
  db.once("SELECT pt.iden_code, pe.code FROM org_chart_points pt JOIN personnel pe ON pe.code = pt.personnel_code "
          "WHERE pe.tenant_id = :tenant AND pe.person_code = :person ORDER BY pt.iden_code LIMIT 1"),
      soci::into(pointId), soci::into(personnelCode), soci::use(personCode, "person");

  std::mt19937_64 random(1403);  // the same demo every time
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  // Lines of every voucher, bound as arrays and sent in a few statements.
  std::vector<long long> lineVoucher, lineNumber, lineAccount, lineDebit, lineCredit, lineRefer, linePoint;
  std::vector<std::string> lineText;
  int daysInYear = 365;
  for (; daysInYear > 0 && dayAfter(start, daysInYear) > end; --daysInYear) {
  }
  for (int n = 1; n <= kDemoVouchers; ++n) {
    Voucher v;
    v.fiscalYearId = yearId;
    v.number = n;
    v.description = kDemoVoucherTexts[pick(std::size(kDemoVoucherTexts))];
    v.date = dayAfter(start, (n - 1) * daysInYear / kDemoVouchers);
    v.createdAt = v.date;
    v.createdPoint = pointId;
    v.owner = personnelCode;
    const int pairs = n == kDemoLongVoucher ? kDemoLongVoucherPairs : 1 + static_cast<int>(pick(4));
    v.lineCount = 2LL * pairs;
    for (int p = 0; p < pairs; ++p) {
      const long long amount = 10'000LL * static_cast<long long>(1 + pick(5000));
      const std::size_t debitAt = pick(accounts.size());
      // Another account than the debit's.
      const std::size_t creditAt = (debitAt + 1 + pick(accounts.size() - 1)) % accounts.size();
      const long long debitAccount = accounts[debitAt], creditAccount = accounts[creditAt];
      for (int side = 0; side < 2; ++side) {
        lineNumber.push_back(2LL * p + side + 1);
        lineAccount.push_back(side == 0 ? debitAccount : creditAccount);
        lineDebit.push_back(side == 0 ? amount : 0);
        lineCredit.push_back(side == 0 ? 0 : amount);
        lineText.push_back(v.description);
        lineRefer.push_back(0);
        linePoint.push_back(pointId);
      }
      v.sumDebit += amount;
      v.sumCredit += amount;
    }
    insertVoucher(db, v);
    db.once("UPDATE accounting_vouchers SET line_count = :lines, sum_debit = :debit, sum_credit = :credit "
            "WHERE tenant_id = :tenant AND voucher_id = :id"),
        soci::use(v.lineCount, "lines"), soci::use(v.sumDebit, "debit"), soci::use(v.sumCredit, "credit"),
        soci::use(v.id, "id");
    lineVoucher.resize(lineNumber.size(), v.id);
    if (n == kDemoVoidedVoucher) {
      voidVoucher(db, v.id, *v.date, pointId);
    } else if (n % kDemoCertifiedEvery == 0) {
      setVoucherCertified(db, v.id, v.date, pointId);
    }
  }
  // All bound as arrays (the tenant too), so the rows go in one prepared statement.
  std::vector<long long> lineTenant(lineNumber.size(), tenantId);
  soci::statement lines =
      (sql.prepare << "INSERT INTO accounting_voucher_lines (tenant_id, voucher_id, line_number, account_id, "
                      "line_description, debit, credit, refer_to_line_group, line_point_id) VALUES (:tenant, :voucher, "
                      ":number, :account, :text, :debit, :credit, :refer, :point)",
       soci::use(lineTenant, "tenant"), soci::use(lineVoucher, "voucher"), soci::use(lineNumber, "number"), soci::use(lineAccount, "account"),
       soci::use(lineText, "text"), soci::use(lineDebit, "debit"), soci::use(lineCredit, "credit"),
       soci::use(lineRefer, "refer"), soci::use(linePoint, "point"));
  lines.execute(true);
  sql << "INSERT INTO server_state (key, value) VALUES (:k, :v)", soci::use(kVouchersKey), soci::use(yes);
}

long long createDemo(soci::session& sql, const Settings& settings) {
  const auto now = isoLocal(settings.now());
  std::string username = "demo";
  for (int suffix = 2;; ++suffix) {
    int taken = 0;
    sql << "SELECT COUNT(*) FROM users WHERE lower(username) = lower(:u)", soci::into(taken), soci::use(username);
    if (!taken) break;
    username = "demo" + std::to_string(suffix);
  }
  NewPerson person;
  person.firstName = kUserFirstName;
  person.name = kUserLastName;
  person.male = true;
  const long long personCode = insertPerson(sql, person, now);
  // A placeholder hash; the real password is set on every start.
  const auto placeholder = hashPassword(randomPassword(32), settings);
  long long userId = 0;
  sql << "INSERT INTO users (username, password_hash, person_code, email, created_at) VALUES (:u, :h, :p, '', :c) "
         "RETURNING user_id",
      soci::into(userId), soci::use(username), soci::use(placeholder), soci::use(personCode), soci::use(now);

  NewTenant tenant;
  tenant.legal = true;
  tenant.title = kCompanyTitle;
  tenant.name = kOwnerName;
  const auto created = createTenant(sql, personCode, false, tenant, now);

  const auto year = jalaliYearTemplate(settings.now());
  createFiscalYear(sql, created.tenantId, year.name, *year.start, *year.end);

  const auto value = std::to_string(userId);
  sql << "INSERT INTO server_state (key, value) VALUES (:k, :v)", soci::use(kStateKey), soci::use(value);
  return userId;
}

}  // namespace

DemoCredentials prepareDemo(Database& database, const Settings& settings) {
  DemoCredentials credentials;
  credentials.password = randomPassword();
  const auto hash = hashPassword(credentials.password, settings);

  soci::session sql(database.pool());
  Transaction tx(database, sql, Mode::Write);
  std::string value;
  sql << "SELECT value FROM server_state WHERE key = :k", soci::into(value), soci::use(kStateKey);
  const long long userId = sql.got_data() ? std::stoll(value) : createDemo(sql, settings);
  ensureDemoGroups(sql, userId);
  ensureDemoChart(sql, userId);
  ensureDemoVouchers(sql, userId);
  sql << "UPDATE users SET password_hash = :h WHERE user_id = :u", soci::use(hash), soci::use(userId);
  sql << "DELETE FROM sessions WHERE user_id = :u", soci::use(userId);
  sql << "SELECT username FROM users WHERE user_id = :u", soci::into(credentials.user), soci::use(userId);
  tx.commit();
  return credentials;
}

}  // namespace kez::server
