/*
 * Seeds a demo company: on first start a user, person, tenant and fiscal year, then account
 * groups, a chart of accounts, materials and a year of vouchers. Each seeding step has its own
 * server_state key, so it runs once per data folder. prepareDemo runs every step inside one write
 * transaction, so a failure anywhere rolls them all back and the next start tries again. The
 * user's id, read from the demo_user_id key, is passed to each step, which finds the tenant
 * through the user's person. Each start gives the demo user a fresh random password and ends its
 * sessions.
 */
#include "demo.h"

#include <ctime>
#include <iterator>
#include <map>
#include <random>
#include <vector>

#include "account_store.h"
#include "audit_trail.h"
#include "book_store.h"
#include "crypto.h"
#include "material_store.h"
#include "org_store.h"
#include "voucher_store.h"

namespace kez::server {

namespace {

// Holds the demo user's id as decimal text; its presence is what tells prepareDemo that the demo
// already exists.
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
// Each entry becomes one account group of the demo tenant, and its entity type is what
// kDemoChart's level-1 rows and kDemoPostings look up.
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
  // Only the presence of the row matters, not its value.
  if (sql.got_data()) return;
  long long tenantId = 0;
  // The tenant is the one that owns the person record the demo user is linked to.
  sql << "SELECT p.tenant_id FROM users u JOIN persons p ON p.code = u.person_code WHERE u.user_id = :u",
      soci::into(tenantId), soci::use(userId);
  TenantDb db(sql, tenantId);
  for (const auto& group : kDemoGroups) {
    insertAccountGroup(db, {0, group.name, group.entityType, group.description});
  }
  const std::string yes = "1";
  // Marked done in the same transaction as the inserts, so the mark and the groups commit or roll
  // back together.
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
// For example, the two level-4 rows take as parent the level-3 row just before them, whose own
// parent is the level-2 row with code 02 above it.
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
  // As with the groups, any row under this key means the chart was made.
  if (sql.got_data()) return;
  long long tenantId = 0;
  sql << "SELECT p.tenant_id FROM users u JOIN persons p ON p.code = u.person_code WHERE u.user_id = :u",
      soci::into(tenantId), soci::use(userId);
  TenantDb db(sql, tenantId);
  // parents[level] holds the id of the latest row inserted at that level; levels run from 1 to 4,
  // and index 0 stays unused because level-1 rows have no parent.
  long long parents[5] = {0, 0, 0, 0, 0};
  long long group = 0;
  // groupInd keeps its value between level-1 rows, so a missing group skips every row up to the
  // next level-1 row.
  soci::indicator groupInd = soci::i_null;
  for (const auto& row : kDemoChart) {
    if (row.level == 1) {
      // MIN(code) returns one row holding NULL when the tenant has no group of that type, which
      // sets groupInd to i_null.
      db.once("SELECT MIN(code) FROM accounting_code_groups WHERE tenant_id = :tenant AND entity_type = :type"),
          soci::into(group, groupInd), soci::use(row.entityType, "type");
    }
    if (groupInd != soci::i_ok) continue;  // its group was deleted: the subtree is left out
    Account account;
    account.code = row.code;
    account.name = row.name;
    account.level = row.level;
    account.stateCode = row.nature;
    // A level-3 row, for example, takes parents[2], the id of the latest level-2 row.
    if (row.level > 1) account.parentId = parents[row.level - 1];
    account.groupCode = group;
    // Storing the new id at its level makes it the parent of the deeper rows that follow.
    parents[row.level] = insertAccount(db, account);
    // The dashboard's cash and bank, receivables and payables.
    if (row.level == 1) {
      const std::string code = row.code;
      // Only the level-1 rows with codes 1, 2 and 7 go on the dashboard, and parents[1] is the id
      // just inserted.
      const std::string kind = code == "1" ? "cash" : code == "2" ? "receivable" : code == "7" ? "payable" : "";
      if (!kind.empty()) {
        db.once(
            "INSERT INTO dashboard_accounts (tenant_id, kind, position, account_id) "
            "VALUES (:tenant, :kind, 0, :account)"),
            soci::use(kind, "kind"), soci::use(parents[1], "account");
      }
    }
  }
  const std::string yes = "1";
  sql << "INSERT INTO server_state (key, value) VALUES (:k, :v)", soci::use(kChartKey), soci::use(yes);
}

const std::string kMaterialsKey = "demo_materials";

// Goods (packaging pattern given) and services (none) in the standard leaf groups.
struct DemoMaterial {
  const char* code;
  const char* name;
  long long group;
  long long pattern;  // 0: none
};
const DemoMaterial kDemoMaterials[] = {
    {"K-001", "قابلمه استیل ۲۴", 3, 1},
    {"K-002", "ماهیتابه تفلون ۲۸", 3, 1},
    {"K-003", "کتری لعابی", 3, 1},
    {"K-004", "زودپز ۷ لیتری", 3, 1},
    {"K-005", "سرویس قابلمه ۱۰ پارچه", 3, 1},
    {"K-006", "همزن برقی", 4, 1},
    {"K-007", "چای‌ساز", 4, 1},
    {"K-008", "مخلوط‌کن", 4, 1},
    {"K-009", "سرخ‌کن بدون روغن", 4, 1},
    {"K-010", "آب‌میوه‌گیری", 4, 1},
    {"K-011", "تلویزیون ۴۳ اینچ", 6, 1},
    {"K-012", "تلویزیون ۵۵ اینچ", 6, 1},
    {"K-013", "نمایشگر ۲۴ اینچ", 6, 1},
    {"K-014", "پایه دیواری تلویزیون", 6, 1},
    {"K-015", "بلندگوی بی‌سیم", 7, 1},
    {"K-016", "هدفون روگوشی", 7, 1},
    {"K-017", "سیستم صوتی خانگی", 7, 1},
    {"K-018", "میکروفون رومیزی", 7, 1},
    {"K-019", "شیر کم‌چرب یک لیتری", 10, 2},
    {"K-020", "ماست پرچرب", 10, 2},
    {"K-021", "دوغ گازدار", 10, 2},
    {"K-022", "شیر کاکائو", 10, 2},
    {"K-023", "پنیر سفید", 11, 2},
    {"K-024", "پنیر پیتزا", 11, 2},
    {"K-025", "کره حیوانی", 11, 2},
    {"K-026", "خامه صبحانه", 11, 2},
    {"K-027", "پسته اکبری", 13, 4},
    {"K-028", "بادام درختی", 13, 4},
    {"K-029", "فندق", 13, 4},
    {"K-030", "گردو", 13, 4},
    {"K-031", "تخمه آفتابگردان", 13, 4},
    {"K-032", "کشمش سبز", 14, 4},
    {"K-033", "برگه زردآلو", 14, 4},
    {"K-034", "خرمای مضافتی", 14, 4},
    {"K-035", "انجیر خشک", 14, 4},
    {"K-036", "خودکار آبی", 17, 2},
    {"K-037", "خودکار مشکی", 17, 2},
    {"K-038", "مداد مشکی", 17, 2},
    {"K-039", "مداد رنگی ۱۲ رنگ", 17, 2},
    {"K-040", "ماژیک وایت‌برد", 17, 2},
    {"K-041", "دفتر ۱۰۰ برگ", 18, 3},
    {"K-042", "دفتر ۲۰۰ برگ", 18, 3},
    {"K-043", "کاغذ A4", 18, 3},
    {"K-044", "کاغذ یادداشت", 18, 3},
    {"K-045", "منگنه رومیزی", 20, 1},
    {"K-046", "پانچ دو سوراخ", 20, 1},
    {"K-047", "سوزن منگنه", 20, 1},
    {"K-048", "گیره کاغذ", 20, 1},
    {"K-049", "چسب نواری", 20, 1},
    {"K-050", "بادام هندی", 13, 4},
    {"S-001", "تعمیر یخچال", 23, 0},
    {"S-002", "تعمیر ماشین لباسشویی", 23, 0},
    {"S-003", "تعمیر رایانه رومیزی", 24, 0},
    {"S-004", "ارتقای حافظه رایانه", 24, 0},
    {"S-005", "نصب کولر گازی", 26, 0},
    {"S-006", "ارسال با پیک موتوری", 29, 0},
    {"S-007", "باربری بین شهری", 31, 0},
    {"S-008", "حسابرسی سالانه", 34, 0},
    {"S-009", "تنظیم اظهارنامه مالیاتی", 35, 0},
    {"S-010", "مشاوره مالیات بر ارزش افزوده", 35, 0},
};

// Once per data folder, in the demo company's standard groups.
void ensureDemoMaterials(soci::session& sql, long long userId, const std::string& now) {
  std::string done;
  sql << "SELECT value FROM server_state WHERE key = :k", soci::into(done), soci::use(kMaterialsKey);
  if (sql.got_data()) return;
  long long tenantId = 0;
  sql << "SELECT p.tenant_id FROM users u JOIN persons p ON p.code = u.person_code WHERE u.user_id = :u",
      soci::into(tenantId), soci::use(userId);
  long long pointId = 0;
  soci::indicator pointInd = soci::i_null;
  sql << "SELECT MIN(pt.iden_code) FROM org_chart_points pt JOIN personnel pe ON pe.code = pt.personnel_code "
         "JOIN users u ON u.person_code = pe.person_code WHERE u.user_id = :u AND pe.tenant_id = :t",
      soci::into(pointId, pointInd), soci::use(userId), soci::use(tenantId);
  // MIN gives NULL when the user has no org-chart point in this tenant, and the point is then 0.
  if (pointInd != soci::i_ok) pointId = 0;
  TenantDb db(sql, tenantId);
  for (const auto& row : kDemoMaterials) {
    // A group or pattern the company no longer has, or a code it holds: left out.
    if (!readMaterialGroup(db, row.group) || readHolding(db, row.code)) continue;
    // A goods row also needs its packaging pattern to still exist; services carry pattern 0 and
    // skip this check.
    if (row.pattern != 0 && !isPackagingPattern(db, row.pattern)) continue;
    MaterialValues values;
    values.code = row.code;
    values.name = row.name;
    values.groupCode = row.group;
    values.measureUnitDefineCode = row.pattern;
    // Goods take their pattern's first detail as their unit; services get 0.
    values.companyUnitDefineDetId = row.pattern != 0 ? firstPatternDetail(db, row.pattern) : 0;
    insertHolding(db, values, now, pointId);
  }
  const std::string yes = "1";
  // The key is written even if every row was skipped, so the materials are never tried again.
  sql << "INSERT INTO server_state (key, value) VALUES (:k, :v)", soci::use(kMaterialsKey), soci::use(yes);
}

const std::string kVouchersKey = "demo_vouchers";

// Vouchers are numbered from 1 to this count and spread evenly over the fiscal year.
constexpr int kDemoVouchers = 300;
constexpr int kDemoLongVoucher = 150;    // the one with 2,000 lines
constexpr int kDemoLongVoucherPairs = 1000;
// The void check comes before the certify check, so a voided voucher is never also certified, and
// every other voucher whose number is a multiple of 7 is certified.
constexpr int kDemoVoidedVoucher = 5;
constexpr int kDemoCertifiedEvery = 7;

const char* const kDemoVoucherTexts[] = {
    "فروش نقدی کالا", "خرید کالا از تامین کننده", "پرداخت اجاره دفتر", "واریز به حساب بانک",
    "پرداخت حقوق ماهانه", "دریافت چک از مشتری", "پرداخت قبض آب، برق و تلفن", "هزینه حمل کالا",
};

// What a pair of lines records, as the entity types of its debit and credit
// accounts: a sale, a purchase on credit, an expense and a depreciation owed,
// a fixed asset on a loan, capital paid in, a guarantee. Each moves every
// section the way a trading year does, so the balance sheet keeps its sides.
struct DemoPosting {
  long long debit;
  long long credit;
};
// One pair is drawn at random for each pair of lines, except the opening voucher's first pair.
const DemoPosting kDemoPostings[] = {{11, 31}, {11, 15}, {32, 15}, {32, 13}, {12, 16}, {11, 17}, {21, 22}};
// The opening voucher's capital, more than the year's expenses can take.
constexpr long long kDemoCapital = 1'000'000'000'000LL;

// Date-time `days` days after the ISO local date-time `start`, at noon.
std::string dayAfter(const std::string& start, int days) {
  std::tm tm{};
  // The start must begin with year, month and day at fixed positions, as in an ISO date.
  tm.tm_year = std::stoi(start.substr(0, 4)) - 1900;
  tm.tm_mon = std::stoi(start.substr(5, 2)) - 1;
  // tm_mday may pass the month's length; mktime normalises it into later months and years, so day
  // 20 plus 15 days becomes the fifth of the following month in a 30-day month.
  tm.tm_mday = std::stoi(start.substr(8, 2)) + days;
  tm.tm_hour = 12;
  // -1 lets mktime decide whether daylight saving applies on that day.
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
  std::string username;
  sql << "SELECT username FROM users WHERE user_id = :u", soci::into(username), soci::use(userId);
  TenantDb db(sql, tenantId);
  long long yearId = 0;
  std::string start, end;
  soci::indicator startInd = soci::i_null, endInd = soci::i_null;
  // The year with the lowest id; either date may be NULL, which the indicators record for the
  // check below.
  db.once("SELECT fiscal_year_id, start_date, end_date FROM accounting_fiscal_years WHERE tenant_id = :tenant "
          "ORDER BY fiscal_year_id LIMIT 1"),
      soci::into(yearId), soci::into(start, startInd), soci::into(end, endInd);
  const bool haveYear = db.gotData();
  // The postable accounts by their group's entity type.
  std::map<long long, std::vector<long long>> accounts;
  {
    long long id = 0, type = 0;
    // Leaf accounts only, those no account names as its parent, grouped by the entity type of
    // their group.
    soci::statement st = (db.prepare("SELECT a.account_id, g.entity_type FROM accounting_codes a "
                                     "JOIN accounting_code_groups g ON g.tenant_id = a.tenant_id "
                                     "AND g.code = a.account_group_code WHERE a.tenant_id = :tenant "
                                     "AND NOT EXISTS (SELECT 1 FROM accounting_codes c WHERE c.tenant_id = a.tenant_id "
                                     "AND c.parent_account_id = a.account_id) ORDER BY a.account_id"),
                          soci::into(id), soci::into(type));
    st.execute();
    while (st.fetch()) accounts[type].push_back(id);
  }
  bool everyKind = true;
  for (const auto& posting : kDemoPostings) {
    // True only when every posting kind has at least one leaf account on both its sides; this
    // keeps pick(size()) below from taking a remainder by zero.
    everyKind = everyKind && accounts.count(posting.debit) && accounts.count(posting.credit);
  }
  const std::string yes = "1";
  // With no year, a NULL date, a missing account kind or a year that already has vouchers, no
  // vouchers are made but the key is still written, so later starts do not try again.
  if (!haveYear || startInd != soci::i_ok || endInd != soci::i_ok || !everyKind ||
      fiscalYearHasVouchers(db, yearId)) {
    sql << "INSERT INTO server_state (key, value) VALUES (:k, :v)", soci::use(kVouchersKey), soci::use(yes);
    return;
  }
  long long pointId = 0, personnelCode = 0;
  // The demo person's personnel record and its lowest point, used as owner and point of every
  // voucher and line.
  db.once("SELECT pt.iden_code, pe.code FROM org_chart_points pt JOIN personnel pe ON pe.code = pt.personnel_code "
          "WHERE pe.tenant_id = :tenant AND pe.person_code = :person ORDER BY pt.iden_code LIMIT 1"),
      soci::into(pointId), soci::into(personnelCode), soci::use(personCode, "person");

  std::mt19937_64 random(1403);  // the same demo every time
  // pick(n) returns a value from 0 to n - 1 by remainder.
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  // Lines of every voucher, bound as arrays and sent in a few statements.
  std::vector<long long> lineVoucher, lineNumber, lineAccount, lineDebit, lineCredit, lineRefer, linePoint;
  std::vector<std::string> lineText;
  int daysInYear = 365;
  // The body is empty: the condition lowers the count until noon that many days after the start
  // is, compared as text, no later than the year's end.
  for (; daysInYear > 0 && dayAfter(start, daysInYear) > end; --daysInYear) {
  }
  for (int n = 1; n <= kDemoVouchers; ++n) {
    Voucher v;
    v.fiscalYearId = yearId;
    v.number = n;
    v.description = kDemoVoucherTexts[pick(std::size(kDemoVoucherTexts))];
    // Voucher n falls (n - 1) * daysInYear / 300 days after the start: with 364 days, voucher 1 is
    // on day 0 and voucher 300 on day 299 * 364 / 300 = 362.
    v.date = dayAfter(start, (n - 1) * daysInYear / kDemoVouchers);
    v.createdAt = v.date;
    v.createdPoint = pointId;
    v.owner = personnelCode;
    // Each voucher has 1 to 4 pairs, 2 to 8 lines, except the long one's 1000 pairs and 2,000
    // lines.
    const int pairs = n == kDemoLongVoucher ? kDemoLongVoucherPairs : 1 + static_cast<int>(pick(4));
    v.lineCount = 2LL * pairs;
    // Only voucher 1 is the opening type, and only its first pair is forced to bank against
    // capital.
    if (n == 1) v.type = 2;  // the opening: capital paid into the bank
    for (int p = 0; p < pairs; ++p) {
      const bool opening = n == 1 && p == 0;
      const DemoPosting posting = opening ? DemoPosting{11, 17} : kDemoPostings[pick(std::size(kDemoPostings))];
      // Other amounts run from 10,000 to 50,000,000 in steps of 10,000.
      const long long amount = opening ? kDemoCapital : 10'000LL * static_cast<long long>(1 + pick(5000));
      const auto& debits = accounts[posting.debit];
      const auto& credits = accounts[posting.credit];
      const long long debitAccount = debits[pick(debits.size())], creditAccount = credits[pick(credits.size())];
      for (int side = 0; side < 2; ++side) {
        lineNumber.push_back(2LL * p + side + 1);
        lineAccount.push_back(side == 0 ? debitAccount : creditAccount);
        lineDebit.push_back(side == 0 ? amount : 0);
        lineCredit.push_back(side == 0 ? 0 : amount);
        lineText.push_back(v.description);
        lineRefer.push_back(0);
        linePoint.push_back(pointId);
      }
      // Both totals grow by the same amount, so each voucher balances.
      v.sumDebit += amount;
      v.sumCredit += amount;
    }
    insertVoucher(db, v);
    // Writes the line count and totals built in the loop onto the voucher row, whose lines are
    // inserted after the loop.
    db.once("UPDATE accounting_vouchers SET line_count = :lines, sum_debit = :debit, sum_credit = :credit "
            "WHERE tenant_id = :tenant AND voucher_id = :id"),
        soci::use(v.lineCount, "lines"), soci::use(v.sumDebit, "debit"), soci::use(v.sumCredit, "credit"),
        soci::use(v.id, "id");
    // Only the entries just appended for this voucher are new, and they all take its id.
    lineVoucher.resize(lineNumber.size(), v.id);
    // The trail of the year as the demo user would have left it: each voucher
    // entered on its day, then voided or certified.
    const TrailAuthor author{*v.date, userId, username, std::nullopt, "127.0.0.1"};
    std::vector<TrailChange> history{{"voucher.insert", v.id, v.id, nullptr, voucherFields(v)}};
    // Each change records the voucher's fields before and after it, starting from the insert,
    // which has no before.
    if (n == kDemoVoidedVoucher) {
      voidVoucher(db, v.id, *v.date, pointId);
      auto voided = v;
      voided.deletedAt = v.date;
      history.push_back({"voucher.void", v.id, v.id, voucherFields(v), voucherFields(voided)});
    } else if (n % kDemoCertifiedEvery == 0) {
      setVoucherCertified(db, v.id, v.date, pointId);
      auto certified = v;
      certified.certainedAt = v.date;
      history.push_back({"voucher.certify", v.id, v.id, voucherFields(v), voucherFields(certified)});
    }
    recordChanges(db, author, history);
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
  // Runs after every voucher row exists, inserting all lines of all vouchers through the one
  // prepared statement.
  lines.execute(true);
  // Marked done in the same transaction as the vouchers and their lines.
  sql << "INSERT INTO server_state (key, value) VALUES (:k, :v)", soci::use(kVouchersKey), soci::use(yes);
}

long long createDemo(soci::session& sql, const Settings& settings) {
  const auto now = isoLocal(settings.now());
  std::string username = "demo";
  // Tries demo, demo2, demo3 and so on until no username matches, ignoring case.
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

  // The fiscal year covers the current year from jalaliYearTemplate, whose start and end are read
  // without a check.
  const auto year = jalaliYearTemplate(settings.now());
  createFiscalYear(sql, created.tenantId, year.name, *year.start, *year.end);

  const auto value = std::to_string(userId);
  // Writing this key is what makes later starts reuse this user instead of creating another.
  sql << "INSERT INTO server_state (key, value) VALUES (:k, :v)", soci::use(kStateKey), soci::use(value);
  return userId;
}

}  // namespace

DemoCredentials prepareDemo(Database& database, const Settings& settings) {
  DemoCredentials credentials;
  // A new password on every start, so an earlier one stops working once this transaction commits.
  credentials.password = randomPassword();
  // Hashed before the write transaction begins, so the hashing does not hold the write lock.
  const auto hash = hashPassword(credentials.password, settings);

  soci::session sql(database.pool());
  Transaction tx(database, sql, Mode::Write);
  std::string value;
  sql << "SELECT value FROM server_state WHERE key = :k", soci::into(value), soci::use(kStateKey);
  // The stored text is the decimal id written by createDemo.
  const long long userId = sql.got_data() ? std::stoll(value) : createDemo(sql, settings);
  // Groups come before the chart, which reads their codes, and the chart before the vouchers,
  // which need its leaf accounts.
  ensureDemoGroups(sql, userId);
  ensureDemoChart(sql, userId);
  ensureDemoMaterials(sql, userId, isoLocal(settings.now()));
  ensureDemoVouchers(sql, userId);
  sql << "UPDATE users SET password_hash = :h WHERE user_id = :u", soci::use(hash), soci::use(userId);
  // Ends every session of the demo user, so logins made with an earlier password no longer hold.
  sql << "DELETE FROM sessions WHERE user_id = :u", soci::use(userId);
  sql << "SELECT username FROM users WHERE user_id = :u", soci::into(credentials.user), soci::use(userId);
  // Any exception before this leaves the Transaction to roll back everything done in this start.
  tx.commit();
  return credentials;
}

}  // namespace kez::server
