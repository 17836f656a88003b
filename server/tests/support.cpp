/*
 * Sets up what a server test needs: a throwaway data folder, cheap settings with a clock the test
 * can push forward, a real HTTPS server on its own thread, and clients that talk to it. TestServer
 * builds its parts in a fixed order: database target, settings, crypto, TLS files, database,
 * server, bound port, run thread. The clients it hands out trust the CA file written into that
 * data folder. The registration helpers call the sign-up, tenant and login endpoints in turn and
 * fill an Account from the replies. A table of record shapes lets schemaErrors walk a JSON reply
 * recursively and report each mismatch by its path, while RawTls and stalledConnection give
 * lower-level sockets for requests an HTTP client cannot make.
 */
#include "support.h"

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <utility>

#include <soci/postgresql/soci-postgresql.h>

#include "crypto.h"
#include "private_cluster.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kez::test {

namespace fs = std::filesystem;

// Writes to a server that was killed must fail, not end the test program.
const bool kIgnoreSigpipe = [] {
  // The lambda runs while this file's statics are initialised, so the handler is in place before
  // any test body starts; the bool it returns exists only so the call can sit in an initializer.
  std::signal(SIGPIPE, SIG_IGN);
  return true;
}();

TempDir::TempDir() {
  // mkdtemp replaces the trailing six X characters in place, so the pattern must be a writable
  // buffer that ends in exactly that suffix; the string's own data() serves as that buffer.
  std::string pattern = (fs::temp_directory_path() / "kez_server_test_XXXXXX").string();
  // When this throws, the constructor never finished, so the destructor does not run and there is
  // no path_ to remove.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overload keeps the destructor from throwing; a folder that cannot be removed is
  // left behind without a report.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

// The offset is shared, not copied: the clock lambda and TestServer::advanceClock hold the same
// atomic counter, so a move made by the test shows up at once in every later now() call on the
// server.
server::Settings testSettings(std::shared_ptr<std::atomic<std::int64_t>> offset) {
  server::Settings settings;
  // Minimal hashing limits keep each sign-up and login fast across the many accounts the tests
  // create.
  settings.argon2OpsLimit = 1;
  settings.argon2MemLimit = 8192;
  settings.threads = 4;
  // The tests ask for many more reports a minute than a person does; the
  // limit's own test sets it low.
  settings.heavyRequestsPerMinute = 100000;
  // The lambda captures the shared_ptr by value, so the counter stays alive as long as any copy of
  // these settings does. After advanceClock(90s), now() returns systemNow() plus 90.
  settings.now = [offset] { return server::systemNow() + offset->load(); };
  return settings;
}

// Only loopback is reached, and with verification on, the handshake succeeds only if the server's
// certificate chains to caFile.
HttpsClient::HttpsClient(int port, const fs::path& caFile) : client_("127.0.0.1", port) {
  client_.set_ca_cert_path(caFile.c_str());
  client_.enable_server_certificate_verification(true);
  // Both timeouts are 30 seconds, so a server that hangs makes a request fail instead of stalling
  // the test forever.
  client_.set_read_timeout(30);
  client_.set_write_timeout(30);
}

namespace {

// A failed request (no connection, timeout, TLS error) leaves status 0 and everything else empty.
// With exceptions turned off, a body that is not JSON parses to a discarded value instead of
// throwing.
Response toResponse(const httplib::Result& result) {
  Response response;
  if (!result) return response;
  response.status = result->status;
  response.text = result->body;
  response.headers = result->headers;
  response.body = json::parse(result->body, nullptr, false);
  return response;
}

httplib::Headers bearer(const std::string& token) {
  // An empty token sends no Authorization header at all, which is how the tests reach endpoints
  // without credentials.
  if (token.empty()) return {};
  return {{"Authorization", "Bearer " + token}};
}

}  // namespace

Response HttpsClient::get(const std::string& path, const std::string& token) {
  return toResponse(client_.Get(path.c_str(), bearer(token)));
}

Response HttpsClient::getWithAuthorization(const std::string& path, const std::string& header) {
  // The header value is sent exactly as given, with no "Bearer " prefix, so tests can send
  // malformed or foreign schemes.
  return toResponse(client_.Get(path.c_str(), httplib::Headers{{"Authorization", header}}));
}

Response HttpsClient::post(const std::string& path, const std::string& body, const std::string& token) {
  return toResponse(client_.Post(path.c_str(), bearer(token), body, "application/json"));
}

Response HttpsClient::request(const std::string& method, const std::string& path, const json& body,
                              const std::string& token, const httplib::Headers& headers) {
  // httplib::Headers is a multimap, so a caller-supplied Authorization is sent next to the bearer
  // header instead of replacing it.
  auto all = bearer(token);
  for (const auto& h : headers) all.insert(h);
  // Any method other than "GET" goes out as a POST with the JSON body serialised.
  if (method == "GET") return toResponse(client_.Get(path.c_str(), all));
  return toResponse(client_.Post(path.c_str(), all, body.dump(), "application/json"));
}

// The members are initialised in declaration order: dir_ exists before target_ uses its path, and
// offset_ exists before settings_ captures it. Reordering the fields in the class would break
// this.
TestServer::TestServer(std::vector<server::Area> extraAreas, std::function<void(server::Settings&)> adjust)
    : target_(freshDatabase(dir_.path())),
      offset_(std::make_shared<std::atomic<std::int64_t>>(0)),
      settings_(testSettings(offset_)) {
  // The adjust callback runs before the database and server are built, so both see the adjusted
  // settings.
  if (adjust) adjust(settings_);
  server::initCrypto();
  // The certificate and key are written into the temporary data folder; tls_.caCertificate is the
  // file every client built by client() trusts.
  tls_ = server::ensureTls(dir_.path());
  database_ = std::make_unique<server::Database>(target_, settings_);
  auto areas = server::standardAreas();
  for (auto& area : extraAreas) areas.push_back(std::move(area));
  // The log callback can run on the server's worker threads while the test reads the log, hence
  // the mutex around log_.
  server_ = std::make_unique<server::HttpServer>(*database_, settings_, tls_.certificate.string(),
                                                 tls_.privateKey.string(), std::move(areas),
                                                 [this](const std::string& line) {
                                                   // KEZ_TEST_SERVER_LOG=1 shows the server's lines
                                                   // beside a failing test's output.
                                                   static const bool echo = std::getenv("KEZ_TEST_SERVER_LOG");
                                                   if (echo) std::fprintf(stderr, "server: %s\n", line.c_str());
                                                   std::lock_guard lock(logMutex_);
                                                   log_.push_back(line);
                                                 });
  // Port 0 lets the system pick a free port; bind returns the real one. It is stored before the
  // run thread starts, so client() works as soon as the constructor returns.
  port_ = server_->bind("127.0.0.1", 0);
  thread_ = std::thread([this] { server_->run(); });
}

TestServer::~TestServer() {
  // join waits for run() to return, which the stop call is there to bring about; joining first
  // would block the destructor.
  server_->stop();
  thread_.join();
}

std::vector<std::string> TestServer::logLines() {
  std::lock_guard lock(logMutex_);
  // The copy is taken under the lock, so the caller gets a stable snapshot while the server keeps
  // appending.
  return log_;
}

TestServer::Account registerThrough(HttpsClient& http, const std::string& username, const std::string& password,
                                    bool legal) {
  // tenantId stays 0 here; only registerAccount looks it up in the database.
  TestServer::Account account{username, password, 0, {}, {}};
  // The order matters: the tenant step needs the personCode and registrationToken from this reply,
  // and login follows only after the tenant exists.
  auto signup = http.post("/api/auth/signup", json{{"firstName", "علی"},
                                                   {"lastName", "رضایی"},
                                                   {"phoneNumber", "09120000000"},
                                                   {"sexuality", true},
                                                   {"username", username},
                                                   {"password", password}});
  // A missing "success" key counts as failure, and the exception carries the raw reply text for
  // the test's output.
  if (signup.status != 200 || signup.body.value("success", false) != true) {
    throw std::runtime_error("sign-up failed: " + signup.text);
  }
  // at() throws when the key is absent, so a 200 reply without a personCode still stops the
  // registration.
  account.personCode = signup.body.at("personCode").get<long long>();
  auto tenant = http.post("/api/auth/tenant", json{{"representatorCode", account.personCode},
                                                   {"registrationToken", signup.body.at("registrationToken")},
                                                   {"representorIsOwner", false},
                                                   {"title", "شرکت " + username},
                                                   {"name", "مدیر"},
                                                   {"phoneNumber", "021000000"},
                                                   {"personType", legal},
                                                   {"sexuality", true}});
  if (tenant.status != 200 || tenant.body.value("success", false) != true) {
    throw std::runtime_error("tenant failed: " + tenant.text);
  }
  auto login = http.post("/api/auth/login", json{{"username", username}, {"password", password}});
  if (login.status != 200 || login.body.value("success", false) != true) {
    throw std::runtime_error("login failed: " + login.text);
  }
  account.accessToken = login.body.at("accessToken").get<std::string>();
  account.refreshToken = login.body.at("refreshToken").get<std::string>();
  return account;
}

long long tenantOfPerson(soci::session& sql, long long personCode) {
  long long tenant = 0;
  // If no person has this code, the query fills nothing and the function returns 0.
  sql << "SELECT tenant_id FROM persons WHERE code = :c", soci::into(tenant), soci::use(personCode);
  return tenant;
}

TestServer::Account TestServer::registerAccount(const std::string& username, const std::string& password, bool legal) {
  auto http = client();
  Account account = registerThrough(http, username, password, legal);
  // A separate session from the server's own pool reads the tenant the server just wrote.
  soci::session sql(database_->pool());
  account.tenantId = tenantOfPerson(sql, account.personCode);
  return account;
}

// In the default C locale only ASCII letters and digits count as alphanumeric, so each byte of a
// multi-byte UTF-8 character is escaped on its own. Example: "a b/c" becomes "a%20b%2Fc".
std::string pathSegment(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // The high nibble then the low nibble become two uppercase hex digits: '/' is 0x2F, giving 2
      // and F.
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string slurp(const fs::path& file) {
  // Binary mode keeps the bytes unchanged; a file that cannot be opened yields an empty string.
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// The records as the client reads them; "[X]" is a list of X or null, "[X]!"
// a list that must be there, a bare record name is that record or null, "X!"
// a record that must be there.
const std::map<std::string, Fields>& records() {
  // The table is built once, on first use. Besides the list and record forms, a scalar type is
  // int, text, bool, real, date or time. A trailing "?" allows null, and a trailing "~" lets the
  // key be absent. In "text?~" the "~" is stripped first, so the key may be missing, and when
  // present it is text or null.
  static const std::map<std::string, Fields> table = {
    {"Tenant", {{"tenantID", "int"}, {"name", "text?"}, {"startDateTime", "date?"}, {"endDateTime", "date?"}, {"description", "text?"}, {"person", "Person"}, {"accountingFiscalYears", "[AccountingFiscalYear]"}}},
    {"Personnel", {{"code", "int"}, {"personnelIndex", "int"}, {"personnelType", "int"}, {"fatherName", "text?"}, {"marriage", "text?"}, {"birthPlace", "text?"}, {"livingTown", "text?"}, {"religion", "text?"}, {"idPlace", "text?"}, {"proficiency", "text?"}, {"associationCode", "text?"}, {"gCode", "int?"}, {"clinicCode", "int?"}, {"description", "text?"}, {"isActive", "bool?"}, {"distributionCode", "int?"}, {"drugRelatedTraining", "int?"}, {"defaultOrgChartPointID", "int?"}, {"defaultOrgChartPoint", "OrgChartPoint"}, {"person", "Person"}, {"orgChartPoints", "[OrgChartPoint]"}}},
    {"Department", {{"code", "int"}, {"personCode", "int"}, {"departmentTitle", "text?"}, {"departmentName", "text?"}, {"departmentType", "int?"}, {"departmentBusinessType", "int?"}, {"parentNode", "int?"}, {"address", "text?"}, {"phoneNo", "text?"}, {"faxNo", "text?"}, {"description", "text?"}, {"workShiftTypeCode", "int?"}, {"dependedDepartments", "[DepartmentDependent]"}, {"orgChartPositions", "[OrgChartPosition]"}, {"orgChartPoints", "[OrgChartPoint]"}, {"departmentDependencies", "[DepartmentDependency]"}, {"departmentDependents", "[DepartmentDependent]"}, {"person", "Person"}, {"parentDepartment", "Department"}, {"childDepartments", "[Department]"}, {"departmentWorkShifts", "[DepartmentWorkShift]"}}},
    {"DepartmentDependency", {{"idenCode", "int"}, {"dependencyType", "int?"}, {"dependentType", "int?"}, {"dependentCode", "int?"}, {"departmentCode", "int?"}, {"department", "Department"}}},
    {"DepartmentWorkShift", {{"departmentCode", "int"}, {"workShiftCode", "int"}, {"orgChartTemplateID", "int?"}, {"orgChartTemplateEnforce", "int?"}, {"shiftDeletedUserId", "int?"}, {"shiftCreateDateTime", "date?"}, {"shiftDeletedDateTime", "date?"}, {"startTime", "time?"}, {"endTime", "time?"}, {"isTemporaryShift", "bool?"}, {"department", "Department"}, {"workShift", "WorkShift"}}},
    {"WorkShift", {{"code", "int"}, {"shiftName", "text?"}, {"startTime", "time?"}, {"endTime", "time?"}, {"description", "text?"}}},
    {"OrgChartPosition", {{"positionID", "int"}, {"departmentCode", "int"}, {"workShiftCode", "int"}, {"parentPositionId", "int?"}, {"templatePositionId", "int?"}, {"positionName", "text?"}, {"description", "text?"}, {"isShiftBoss", "bool?"}, {"isNecessary", "bool?"}, {"canHaveReplacement", "bool?"}, {"canHaveWorkSchedule", "bool?"}, {"department", "Department"}, {"childOrgChartPositions", "[OrgChartPosition]"}, {"parentOrgChartPosition", "OrgChartPosition"}, {"workShift", "WorkShift"}, {"orgChartPoints", "[OrgChartPoint]"}}},
    {"OrgChartPoint", {{"idenCode", "int"}, {"positionId", "int?"}, {"departmentCode", "int?"}, {"workShiftCode", "int?"}, {"personnelCode", "int?"}, {"pointStartDate", "date?"}, {"pointEndDate", "date?"}, {"description", "text?"}, {"isSubstitute", "bool?"}, {"personnel", "Personnel"}, {"department", "Department"}, {"orgChartPosition", "OrgChartPosition"}}},
    {"PersonPhoneNumber", {{"phoneNumberID", "int"}, {"personCode", "int"}, {"phoneNumber", "text"}, {"phoneNumberPrefix", "text?"}, {"phoneNumberType", "int?"}, {"testCodeSentDateTime", "date?"}, {"testCodeReceiveDateTime", "date?"}, {"testCode", "text?"}, {"testCodeConfirmed", "bool?"}}},
    {"PersonEmailAddress", {{"emailAddressID", "int"}, {"personCode", "int"}, {"emailAddress", "text"}, {"emailAddressPrefix", "text?"}, {"emailAddressType", "int?"}, {"testCodeSentDateTime", "date?"}, {"testCodeReceiveDateTime", "date?"}, {"testCode", "text?"}, {"testCodeConfirmed", "bool?"}, {"person", "Person"}}},
    {"DepartmentDependent", {{"dependentCode", "int"}, {"departmentCode", "int"}, {"dependencyTypeCode", "int?"}}},
    {"Person", {{"code", "int"}, {"personTypeCode", "int?"}, {"authenticatedState", "int?"}, {"citizenshipState", "int?"}, {"personFirstName", "text?"}, {"personName", "text?"}, {"sex", "bool?"}, {"groupCode", "int?"}, {"nationalCode", "text?"}, {"economicNo", "text?"}, {"iDNo", "int?"}, {"postalCode", "text?"}, {"address", "text?"}, {"webSiteUrl", "text?"}, {"visitorCode", "int?"}, {"positionPath", "int?"}, {"giftPoint", "int?"}, {"hasGift", "bool?"}, {"customerCredit", "real?"}, {"businessType", "int?"}, {"visitorPercent", "real?"}, {"inBlackList", "bool?"}, {"businessMould", "int?"}, {"accCode", "text?"}, {"visitorBesAccount", "text?"}, {"description", "text?"}, {"lastBreakePoint", "text?"}, {"defaultBankCode", "int?"}, {"logoImageId", "int?"}, {"newsLetterSetting", "int?"}, {"sCMCode", "text?"}, {"birthDateTime", "date?"}, {"deactivateDateTime", "date?"}, {"deactivateUserID", "int?"}, {"modifiedDateTime", "date?"}, {"modifiedUserID", "int?"}, {"deletedDateTime", "date?"}, {"deletedUserID", "int?"}, {"deathDateTime", "date?"}, {"deathUserID", "int?"}, {"defaultEmailId", "int?"}, {"defaultPhoneNumberId", "int?"}, {"edjucationCode", "int?"}, {"personPhoneNumbers", "[PersonPhoneNumber]"}, {"personEmailAddresses", "[PersonEmailAddress]"}, {"personnel", "Personnel"}, {"tenant", "Tenant"}}},
    {"AccountingCodeGroup", {{"code", "int"}, {"tenantID", "int"}, {"accountGroupName", "text"}, {"entityType", "int"}, {"description", "text"}, {"accountingCodes", "[AccountingCode]"}}},
    {"AccountingCode", {{"accountID", "int"}, {"accountCode", "text"}, {"accountName", "text"}, {"accountTypeCode", "int"}, {"tenantID", "int"}, {"parentAccountID", "int"}, {"formalType", "int"}, {"relatedObjCode", "int"}, {"description", "text"}, {"accountGroupCode", "int"}, {"accountStateCode", "int"}, {"parentAccountingCode", "AccountingCode"}, {"accountingCodeGroup", "AccountingCodeGroup"}}},
    {"AccountingVoucher", {{"voucherID", "int"}, {"voucherNumber", "int"}, {"tenantID", "int"}, {"fiscalYearID", "int"}, {"voucherCreatorType", "bool"}, {"description", "text"}, {"longDescription", "text"}, {"voucherType", "int"}, {"reality", "bool"}, {"voucherOwner", "int"}, {"createdPointId", "int?"}, {"certainedPointId", "int?"}, {"deletedPointId", "int?"}, {"voucherDateTime", "date?"}, {"certainedDateTime", "date?"}, {"createdDateTime", "date?"}, {"deletedDateTime", "date?"}, {"createdPointData", "PointSimpleData"}, {"certainedPointData", "PointSimpleData"}, {"deletedPointData", "PointSimpleData"}, {"accountingVoucherLines", "[AccountingVoucherLine]!"}, {"accountingVoucherLinesCount", "int"}, {"sumCredit", "int"}, {"sumDebit", "int"}, {"lockDate", "text?~"}}},
    {"AccountingVoucherLine", {{"voucherLineID", "int"}, {"voucherID", "int"}, {"lineNumber", "int"}, {"accountID", "int"}, {"lineDescription", "text"}, {"debit", "int"}, {"credit", "int"}, {"lineDateTime", "date?"}, {"referToLineGroup", "int"}, {"linePointId", "int"}, {"accountingVoucher", "AccountingVoucher"}, {"accountingCode", "AccountingCode"}}},
    {"PointSimpleData", {{"pointPositionID", "int"}, {"pointDepartmentCode", "int"}, {"pointWorkShiftCode", "int"}, {"pointPersonnelCode", "int"}, {"pointStartDate", "date?"}, {"pointEndDate", "date?"}, {"pointDescription", "text?"}, {"pointIsSubstitute", "bool?"}, {"personFirstName", "text?"}, {"personLastName", "text?"}, {"personSex", "bool?"}, {"positionName", "text?"}, {"departmentTitle", "text?"}, {"departmentName", "text?"}}},
    {"AccountingFiscalYear", {{"fiscalYearID", "int"}, {"tenantID", "int"}, {"name", "text"}, {"description", "text"}, {"startDate", "date?"}, {"endDate", "date?"}, {"lockDate", "text?~"}, {"closed", "bool~"}}},
    {"PermissionLevel", {{"idenCode", "int"}, {"name", "text"}, {"description", "text?"}, {"permissionNames", "[PermissionName]!"}}},
    {"PermissionName", {{"idenCode", "int"}, {"permissionNumber", "text?"}, {"permName", "text"}, {"permissionDescription", "text?"}, {"permissionType", "int?"}, {"isWorkShiftLimited", "bool?"}}},
    {"TenantMaterial", {{"tenantID", "int"}, {"materialCode", "text"}, {"tenantNameForMaterial", "text?"}, {"addedDateTime", "date?"}, {"addedPointID", "int"}, {"tenant", "Tenant"}, {"material", "MaterialOrService"}}},
    {"MaterialOrService", {{"code", "text"}, {"name", "text"}, {"description", "text"}, {"technicalSpec", "text"}, {"measureUnitDefineCode", "int"}, {"companyUnitDefineDetID", "int"}, {"productName", "text"}, {"producerName", "text"}, {"proName", "text"}, {"scmCode", "text"}, {"irCode", "text"}, {"gtItemNumber", "text"}, {"supplierName", "text"}, {"imageIden", "int"}, {"imageGroupID", "int"}, {"measureUnitDefine", "MeasureUnitDefineData"}, {"materialGroupList", "[MaterialGroupMaterialData]!"}, {"materialProperties", "[MaterialPropertyData]!"}, {"materialGroupCode", "int"}, {"materialGroup", "MaterialGroupData"}}},
    {"MaterialGroupMaterialData", {{"defaultMaterialGroup", "bool?"}, {"materialGroupCode", "int"}, {"materialCode", "text"}}},
    {"MaterialGroupData", {{"code", "int"}, {"groupName", "text"}, {"description", "text?"}, {"imageIden", "int?"}, {"measureUnitDefineCode", "int?"}, {"imageGroupID", "int?"}, {"materialType", "int?"}, {"tenantID", "int?"}, {"hasChild", "bool"}, {"childGroups", "[MaterialGroupData]"}}},
    {"MeasureUnitDefineData", {{"idenCode", "int"}, {"unitDefineName", "text"}, {"description", "text"}, {"measureUnitDefineDets", "[MeasureUnitDefineDetData]!"}}},
    {"MeasureUnitDefineDetData", {{"idenCode", "int"}, {"defineIdenCode", "int"}, {"measureUnitCode", "int"}, {"stepNo", "int?"}, {"relatedDefineDetID", "int?"}, {"convertRate", "real?"}, {"description", "text"}, {"measureUnit", "MeasureUnitData!"}}},
    {"MeasureUnitData", {{"code", "int"}, {"unitName", "text"}, {"description", "text"}, {"parentUnitCode", "int?"}, {"parentConvertRate", "real?"}, {"engBriefName", "text"}, {"engName", "text"}, {"isScientificUnit", "bool"}}},
    {"Invoice", {{"invoiceNumber", "int"}, {"tenantID", "int"}, {"date", "text"}, {"dueDate", "text?"}, {"memo", "text"}, {"totalAmount", "int"}, {"lines", "[InvoiceLine]!"}}},
    {"InvoiceLine", {{"lineNo", "int"}, {"description", "text"}, {"quantity", "int"}, {"unitPrice", "int"}, {"amount", "int"}, {"accountId", "int?"}}},
    {"UserData", {{"userID", "int"}, {"fullName", "text"}, {"email", "text"}, {"avatarUrl", "text?"}, {"usersSex", "bool?"}, {"position", "text"}}},
    {"AccountBrows", {{"accountingCode", "int"}, {"accountCode", "text"}, {"accountName", "text"}, {"accountDescription", "text?"}, {"hasChild", "bool"}, {"fullAccountCode", "text"}, {"fullAccountName", "text"}, {"parentTypeCode", "int?"}, {"parentAccountCode", "text?"}, {"parentAccountName", "text?"}, {"sumDebit", "real"}, {"sumCredit", "real"}}},
    {"BalanceData", {{"accountID", "int"}, {"accountCode", "text"}, {"accountName", "text"}, {"accountDescription", "text?"}, {"sumDebit", "real"}, {"sumCredit", "real"}, {"fiscalYearID", "int"}, {"tenantID", "int"}, {"groupEntityType", "int"}, {"accountGroupCode", "int"}, {"accountGroupName", "text"}, {"isLeaf", "bool"}}},
  };
  return table;
}

bool isInt(const json& v) { return v.is_number_integer(); }

std::string checkScalar(const json& v, const std::string& type) {
  // The date form has no time zone: a trailing Z or offset fails the match, and at most six
  // fractional digits are accepted.
  static const std::regex isoDate(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d{1,6})?$)");
  // Hours and minutes with optional seconds; any count of digits passes, so the range is not
  // checked.
  static const std::regex timeOfDay(R"(^\d+:\d+(:\d+)?$)");
  // An empty string return means the value fits. Example: "int?" with null returns "", while "int"
  // with 3.5 returns "not an integer: 3.5".
  const bool nullable = type.back() == '?';
  const std::string base = nullable ? type.substr(0, type.size() - 1) : type;
  if (v.is_null()) return nullable ? "" : "null where " + type + " is required";
  if (base == "int") return isInt(v) ? "" : "not an integer: " + v.dump();
  if (base == "text") return v.is_string() ? "" : "not a string: " + v.dump();
  if (base == "bool") return v.is_boolean() ? "" : "not a bool: " + v.dump();
  // Any JSON number passes for real, integers included.
  if (base == "real") return v.is_number() ? "" : "not a number: " + v.dump();
  if (base == "date") {
    return v.is_string() && std::regex_match(v.get<std::string>(), isoDate) ? "" : "not a local date-time: " + v.dump();
  }
  if (base == "time") {
    return v.is_string() && std::regex_match(v.get<std::string>(), timeOfDay) ? "" : "not a time of day: " + v.dump();
  }
  // A misspelt type in the table shows up as an error message rather than an exception.
  return "unknown type " + type;
}

void check(const json& value, const std::string& record, const std::string& where, std::vector<std::string>& errors) {
  // A reply is checked in two passes: first each declared field, then each key the reply carries
  // that the table lacks.
  const auto it = records().find(record);
  if (it == records().end()) {
    errors.push_back(where + ": unknown record " + record);
    return;
  }
  if (!value.is_object()) {
    errors.push_back(where + ": " + record + " is not an object");
    return;
  }
  for (const auto& [key, declared] : it->second) {
    const auto path = where + "." + key;
    // "…~": a key only some replies carry.
    const bool mayBeAbsent = declared.back() == '~';
    // The "~" is stripped before anything else, so the remaining type is read as if the marker
    // were absent.
    const auto type = mayBeAbsent ? declared.substr(0, declared.size() - 1) : declared;
    if (!value.contains(key)) {
      if (!mayBeAbsent) errors.push_back(path + ": missing");
      continue;
    }
    const auto& v = value.at(key);
    if (type.front() == '[') {
      const bool required = type.back() == '!';
      // The inner name runs from after '[' to the first ']'. Example: "[InvoiceLine]!" gives inner
      // "InvoiceLine" and required true.
      const auto inner = type.substr(1, type.find(']') - 1);
      if (v.is_null()) {
        if (required) errors.push_back(path + ": required list is null");
        continue;
      }
      if (!v.is_array()) {
        errors.push_back(path + ": not a list");
        continue;
      }
      // Each element is checked recursively under a path such as "$.lines[0]"; a null element is
      // reported as "is not an object".
      for (std::size_t i = 0; i < v.size(); ++i) check(v[i], inner, path + "[" + std::to_string(i) + "]", errors);
    } else if (std::isupper(static_cast<unsigned char>(type.front()))) {
      // "X!": the record must be there.
      const bool required = type.back() == '!';
      // "MeasureUnitData!" becomes the name "MeasureUnitData" with required set; a null there is
      // an error.
      const auto name = required ? type.substr(0, type.size() - 1) : type;
      if (!v.is_null()) {
        check(v, name, path, errors);
      } else if (required) {
        errors.push_back(path + ": required " + name + " is null");
      }
    } else if (auto problem = checkScalar(v, type); !problem.empty()) {
      errors.push_back(path + ": " + problem);
    }
  }
  // Each reply key is compared with every declared field name, so a key the table does not list,
  // even one holding null, is reported.
  for (const auto& [key, v] : value.items()) {
    bool known = false;
    for (const auto& field : it->second) known = known || field.first == key;
    if (!known) errors.push_back(where + "." + key + ": not a key of " + record);
  }
}

}  // namespace

// An empty vector means the value matches. Paths start at `where`, for example "$.person.code".
std::vector<std::string> schemaErrors(const json& value, const std::string& record, const std::string& where) {
  std::vector<std::string> errors;
  check(value, record, where, errors);
  return errors;
}

}  // namespace kez::test

namespace kez::test {

namespace {

server::PrivateCluster& cluster() {
  // The cluster is built only on the first PostgreSQL call, so SQLite runs never start one; it is
  // torn down with the other statics at program exit.
  static server::PrivateCluster instance;
  return instance;
}

}  // namespace

bool onPostgresql() {
  const char* backend = std::getenv("KEZ_TEST_BACKEND");
  // Only the exact value "postgresql" selects it; unset or any other value means SQLite.
  return backend && std::string(backend) == "postgresql";
}

server::DatabaseTarget freshDatabase(const fs::path& dataDir) {
  // The SQLite file lives in the test's data folder, so TempDir's removal deletes it along with
  // the rest.
  if (!onPostgresql()) return server::databaseTarget((dataDir / "kez.db").string());
  return server::databaseTarget(cluster().createDatabase());
}

// Keeping the OpenSSL handles here means the header does not need the OpenSSL headers.
struct RawTls::Impl {
  SSL_CTX* ctx = nullptr;
  SSL* ssl = nullptr;
  int fd = -1;
};

RawTls::RawTls(int port, const fs::path& caFile) : impl_(std::make_unique<Impl>()) {
  // A plain TCP connection to loopback comes first; TLS is layered onto the same descriptor
  // afterwards.
  impl_->fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(impl_->fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) throw std::runtime_error("connect");
  impl_->ctx = SSL_CTX_new(TLS_client_method());
  SSL_CTX_load_verify_locations(impl_->ctx, caFile.c_str(), nullptr);
  // The handshake fails unless the server's chain verifies against the loaded CA file.
  SSL_CTX_set_verify(impl_->ctx, SSL_VERIFY_PEER, nullptr);
  // A read that finds only a session ticket returns instead of blocking.
  SSL_CTX_clear_mode(impl_->ctx, SSL_MODE_AUTO_RETRY);
  impl_->ssl = SSL_new(impl_->ctx);
  SSL_set_fd(impl_->ssl, impl_->fd);
  // Server name indication is set to "localhost" for the server's certificate selection.
  SSL_set_tlsext_host_name(impl_->ssl, "localhost");
  if (SSL_connect(impl_->ssl) != 1) throw std::runtime_error("TLS handshake failed");
}

RawTls::~RawTls() {
  // The SSL object is freed before the context it came from, and the socket is closed last.
  if (impl_->ssl) SSL_free(impl_->ssl);
  if (impl_->ctx) SSL_CTX_free(impl_->ctx);
  if (impl_->fd >= 0) close(impl_->fd);
}

bool RawTls::send(const std::string& bytes) {
  // Success means one SSL_write accepted the whole buffer; any short or failed write gives false.
  return SSL_write(impl_->ssl, bytes.data(), static_cast<int>(bytes.size())) == static_cast<int>(bytes.size());
}

// The deadline is fixed once, and each poll waits only for what remains of it. Example: with wait
// 500 ms and 200 ms gone, poll gets 300.
std::string RawTls::receive(std::chrono::milliseconds wait, bool* closed) {
  std::string out;
  if (closed) *closed = false;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    // Decrypted bytes already buffered inside OpenSSL are invisible to poll, so the socket is
    // polled only when that buffer is empty.
    if (SSL_pending(impl_->ssl) == 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return out;
      pollfd p{impl_->fd, POLLIN, 0};
      // A timeout or a poll error returns what was collected so far, with closed left false.
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return out;
    }
    char chunk[4096];
    const int n = SSL_read(impl_->ssl, chunk, sizeof chunk);
    // Zero or negative from SSL_read covers an orderly shutdown by the server, a reset and other
    // errors alike.
    if (n <= 0) {
      // A TLS 1.3 session ticket arrives as bytes but carries no data.
      if (SSL_get_error(impl_->ssl, n) == SSL_ERROR_WANT_READ) continue;
      // Every ending other than WANT_READ is reported as closed.
      if (closed) *closed = true;
      return out;
    }
    out.append(chunk, static_cast<std::size_t>(n));
  }
}

// The caller owns the returned descriptor and must close it; no TLS handshake or bytes are ever
// sent on it.
int stalledConnection(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A refused connection throws rather than returning a descriptor.
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) throw std::runtime_error("connect");
  return fd;
}

}  // namespace kez::test
