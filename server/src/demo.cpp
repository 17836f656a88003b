#include "demo.h"

#include <cstdio>
#include <ctime>

#include "crypto.h"
#include "jalali.h"
#include "org_store.h"

namespace kez::server {

namespace {

const std::string kStateKey = "demo_user_id";
constexpr const char* kCompanyTitle = "شرکت نمونه";
constexpr const char* kOwnerName = "مدیر نمونه";
constexpr const char* kUserFirstName = "کاربر";
constexpr const char* kUserLastName = "نمونه";
constexpr const char* kFiscalYearPrefix = "سال مالی ";

std::string isoDate(const CivilDate& date, const char* time) {
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%s", date.year, date.month, date.day, time);
  return text;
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

  const std::time_t t = static_cast<std::time_t>(settings.now());
  std::tm local{};
  localtime_r(&t, &local);
  const int jy = jalaliYearOf({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday});
  createFiscalYear(sql, created.tenantId, kFiscalYearPrefix + std::to_string(jy),
                   isoDate(nowruz(jy), "00:00:00.000"), isoDate(dayBefore(nowruz(jy + 1)), "23:59:59.000"));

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
  sql << "UPDATE users SET password_hash = :h WHERE user_id = :u", soci::use(hash), soci::use(userId);
  sql << "DELETE FROM sessions WHERE user_id = :u", soci::use(userId);
  sql << "SELECT username FROM users WHERE user_id = :u", soci::into(credentials.user), soci::use(userId);
  tx.commit();
  return credentials;
}

}  // namespace kez::server
