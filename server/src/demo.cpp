#include "demo.h"

#include "book_store.h"
#include "crypto.h"
#include "org_store.h"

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
  sql << "UPDATE users SET password_hash = :h WHERE user_id = :u", soci::use(hash), soci::use(userId);
  sql << "DELETE FROM sessions WHERE user_id = :u", soci::use(userId);
  sql << "SELECT username FROM users WHERE user_id = :u", soci::into(credentials.user), soci::use(userId);
  tx.commit();
  return credentials;
}

}  // namespace kez::server
