// kez_server's account review: a book of 5,000 accounts and 1,000,000 voucher
// lines, beside three other tenants of the same size, on SQLite and on
// PostgreSQL. Over HTTPS: the browse's top level with and without a date
// range, a detail list, the account tree's root and one expanded level, and
// the balance sheet, the trial balance (of the book, of a Gregorian month and
// of a whole Jalali month), a ledger card's first page, the
// profit and loss, pages of the journal and general ledger books, the
// dashboard's figures (beside the one aggregate by month and account), the voucher
// journal of the whole year (its time and peak memory), and closing
// another tenant's book (its preview, the closing, peak memory); beside
// each, the same aggregate as one bare SQL query
// through the engine's own client library. The data is written directly in
// the database.
//
//   bench_review [--lines N]   voucher lines per tenant (default 1,000,000;
//                              ten lines a voucher)
//                [--only TEXT]  only the requests whose name holds TEXT (may
//                              be given more than once)
//                [--engine sqlite|postgresql]  one engine only
//                [--data DIR]   keep the databases (and the PostgreSQL
//                              cluster) in DIR and reuse them on the next run
//                              with the same --lines; the server upgrades
//                              their schema on start as it would a customer's

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench_server_support.h"
#include "book_store.h"
#include "crypto.h"
#include "org_store.h"
#include "private_cluster.h"

namespace {

namespace fs = std::filesystem;
using namespace kez::server;
using kez::bench::InProcessServer;
using nlohmann::json;
using SteadyClock = std::chrono::steady_clock;

// Times the account review requests of an in-process HTTPS server against one hand-written SQL
// aggregate each, on SQLite and on PostgreSQL. main signs up four tenants through the auth API and
// writes each one's chart, vouchers and lines with fill, or reuses a kept database listed in
// companies.json. For the second tenant, each request in cases and its bare query go through
// timed, and their medians and ratio are printed. The voucher journal and the book closing are
// measured apart, the closing on the third tenant and only on data written for this run.
constexpr int kTenants = 4;  // the measured one and three beside it
constexpr int kLevel1 = 50;
constexpr int kLevel2Each = 9;
constexpr int kLevel3Each = 10;  // 50 + 450 + 4,500 = 5,000 accounts
// Number of level-3 accounts, 50 × 9 × 10 = 4,500; fill spreads every voucher line over them.
constexpr int kLeaves = kLevel1 * kLevel2Each * kLevel3Each;
constexpr int kLinesPerVoucher = 10;
// Timed rounds per request after one warm-up; the median is the eighth of the 15 sorted times.
constexpr int kRounds = 15;
// One account group per entity type, ten in all; level-1 account i takes group i % 10 and its
// descendants the same.
const long long kEntityTypes[] = {11, 12, 13, 15, 16, 17, 21, 22, 31, 32};

// A tenant the bench signed up: its login, access token and ids, with base and firstGroup set by
// fill for building request bodies and bare queries.
struct Company {
    std::string user;
    std::string token;
    long long tenantId = 0;
    long long fiscalYearId = 0;
    // base = (slot + 1) × 100,000, so slot 1 uses ids 200,000 to 205,499 and never meets another
    // tenant's ids.
    long long base = 0;  // account ids: base + i (level 1), base + 100 + i (2), base + 1000 + i (3)
    long long firstGroup = 0;
};

// Throws only when no reply arrives; an error status is parsed like any other body, and
// json::parse throws if that body is not JSON.
json postJson(httplib::SSLClient& c, const std::string& path, const json& body) {
    auto r = c.Post(path, body.dump(), "application/json");
    if (!r) throw std::runtime_error(path + ": no reply");
    return json::parse(r->body);
}

// Signs up a user, registers a tenant with the sign-up's person code and registration token, then
// logs in for the access token; each step needs the previous reply. The tenant id is read straight
// from the persons table by that person code.
Company company(const InProcessServer& server, const std::string& user) {
    auto c = server.client();
    auto signup = postJson(*c, "/api/auth/signup",
                           {{"firstName", "a"},
                            {"lastName", "b"},
                            {"phoneNumber", "1"},
                            {"sexuality", true},
                            {"username", user},
                            {"password", "bench-password"}});
    postJson(*c, "/api/auth/tenant",
             {{"representatorCode", signup["personCode"]},
              {"registrationToken", signup["registrationToken"]},
              {"representorIsOwner", false},
              {"title", "شرکت " + user},
              {"name", "مدیر"},
              {"phoneNumber", "1"},
              {"personType", true},
              {"sexuality", true}});
    auto login = postJson(*c, "/api/auth/login", {{"username", user}, {"password", "bench-password"}});
    Company company;
    company.user = user;
    company.token = login["accessToken"];
    soci::session sql(server.database->pool());
    const long long person = signup["personCode"];
    sql << "SELECT tenant_id FROM persons WHERE code = :c", soci::into(company.tenantId), soci::use(person);
    return company;
}

// The chart, one book and its vouchers with their lines, written directly.
void fill(InProcessServer& server, Company& c, int slot, long long lines, bool postgres) {
    soci::session sql(server.database->pool());
    // The fiscal year is created before the transaction; everything after it commits together at
    // the end.
    c.fiscalYearId =
        createFiscalYear(sql, c.tenantId, "سال ۱۴۰۳", "2024-03-20T00:00:00.000", "2025-03-20T23:59:59.000");
    Transaction tx(*server.database, sql, Mode::Write);
    TenantDb db(sql, c.tenantId);
    std::vector<long long> groups;
    for (long long type : kEntityTypes) groups.push_back(insertAccountGroup(db, {0, "گروه", type, ""}));
    c.firstGroup = groups.front();
    c.base = (slot + 1) * 100000LL;
    long long id = 0, parent = 0, level = 0, group = 0;
    std::string code, name, path;
    soci::indicator parentInd = soci::i_null;
    // One prepared insert serves all 5,000 accounts: soci binds these variables by reference, so
    // add() assigns them and executes again.
    soci::statement insert =
        (sql.prepare << "INSERT INTO accounting_codes (account_id, tenant_id, account_code, account_name, "
                        "account_type_code, parent_account_id, account_group_code, path) "
                        "VALUES (:id, :t, :code, :name, :level, :parent, :grp, :path)",
         soci::use(id), soci::use(c.tenantId), soci::use(code), soci::use(name), soci::use(level),
         soci::use(parent, parentInd), soci::use(group), soci::use(path));
    // Writes one account and returns its path, the parent's path followed by its id and a slash,
    // e.g. "/200000/200100/201000/" for the first leaf of slot 1. A level-1 account gets a null
    // parent through parentInd.
    auto add = [&](long long accountId, long long lvl, long long parentId, const std::string& text,
                   const std::string& parentPath, long long groupCode) {
        id = accountId;
        level = lvl;
        parent = parentId;
        parentInd = parentId ? soci::i_ok : soci::i_null;
        code = text;
        name = "حساب " + text;
        path = parentPath + std::to_string(accountId) + "/";
        group = groupCode;
        insert.execute(true);
        return path;
    };
    // Codes are at most three digits plus the NUL: "1" to "50", "01" to "09", "001" to "010".
    char text[8];
    for (int i = 0; i < kLevel1; ++i) {
        std::snprintf(text, sizeof text, "%d", i + 1);
        const auto p1 = add(c.base + i, 1, 0, text, "/", groups[i % groups.size()]);
        for (int j = 0; j < kLevel2Each; ++j) {
            // Numbers the level-2 accounts across the whole chart, 0 to 449, so their ids base +
            // 100 to base + 549 stay below the leaves at base + 1000.
            const int two = i * kLevel2Each + j;
            std::snprintf(text, sizeof text, "%02d", j + 1);
            const auto p2 = add(c.base + 100 + two, 2, c.base + i, text, p1, groups[i % groups.size()]);
            for (int k = 0; k < kLevel3Each; ++k) {
                std::snprintf(text, sizeof text, "%03d", k + 1);
                add(c.base + 1000 + two * kLevel3Each + k, 3, c.base + 100 + two, text, p2,
                    groups[i % groups.size()]);
            }
        }
    }
    // Vouchers spread over the year: one in fifty an opening, one a closing;
    // four in five certified; one in a hundred voided. Ten balanced lines each.
    const long long vouchers = lines / kLinesPerVoucher;
    // With the default 1,000,000 lines, 100,000 vouchers.
    const std::string n = std::to_string(vouchers);
    // Time of voucher n as text in the stored format: n × 365 / vouchers whole days after the
    // start day, plus n × 37 % 86,400 seconds; voucher 50,000 of 100,000 falls on day 182. The
    // same expression fills the creation, certification and deletion times.
    const std::string date =
        postgres ? "to_char(timestamp '2024-03-20 00:00:00' + make_interval(days => (s.n * 365 / " + n +
                       ")::int, secs => (s.n * 37 % 86400)), 'YYYY-MM-DD\"T\"HH24:MI:SS.MS')"
                 : "strftime('%Y-%m-%dT%H:%M:%S', '2024-03-20', '+' || (s.n * 365 / " + n +
                       ") || ' days', '+' || "
                       "(s.n * 37 % 86400) || ' seconds') || '.000'";
    // n % 50 of 0 and 1 picks types 2 and 5, any other 3; certified (state 1) when n % 5 is not 0;
    // deleted when n % 100 is 7. line_count is 10 and both sums are 15 × (n % 997 + 1) × 1,000,
    // what the ten lines below add up to.
    const std::string columns =
        "INSERT INTO accounting_vouchers (tenant_id, fiscal_year_id, voucher_number, voucher_type, "
        "voucher_date_time, created_date_time, certained_date_time, deleted_date_time, voucher_state, line_count, "
        "sum_debit, sum_credit) SELECT " +
        std::to_string(c.tenantId) + ", " + std::to_string(c.fiscalYearId) +
        ", s.n, CASE s.n % 50 WHEN 0 THEN 2 WHEN 1 THEN 5 ELSE 3 END, " + date + ", " + date +
        ", CASE WHEN s.n % 5 <> 0 THEN " + date + " END, CASE WHEN s.n % 100 = 7 THEN " + date +
        " END, CASE WHEN s.n % 5 <> 0 THEN 1 ELSE 0 END, 10, 15 * (s.n % 997 + 1) * 1000, 15 * (s.n % 997 + 1) * 1000 ";
    // Voucher numbers 1 to vouchers come from generate_series on PostgreSQL and from a recursive
    // CTE on SQLite.
    if (postgres) {
        sql << columns + "FROM generate_series(1, " + n + ") AS s(n)";
    } else {
        sql << "WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < " + n + ") " +
                   columns + "FROM s";
    }
    // A ten-row table k of 1 to 10, crossed with every voucher of the tenant to give its lines.
    std::string k = "SELECT 1 AS k";
    for (int i = 2; i <= kLinesPerVoucher; ++i) k += " UNION ALL SELECT " + std::to_string(i);
    sql << "INSERT INTO accounting_voucher_lines (tenant_id, voucher_id, line_number, account_id, debit, credit) "
           "SELECT v.tenant_id, v.voucher_id, k.k, " +
               std::to_string(c.base + 1000) + " + (v.voucher_number * 7919 + k.k * 104729) % " +
               std::to_string(kLeaves) +
               ", CASE WHEN k.k <= 5 THEN (v.voucher_number % 997 + 1) * 1000 * k.k ELSE 0 END, "
               "CASE WHEN k.k > 5 THEN (v.voucher_number % 997 + 1) * 1000 * (k.k - 5) ELSE 0 END "
               "FROM accounting_vouchers v CROSS JOIN (" +
               k + ") k WHERE v.tenant_id = " + std::to_string(c.tenantId);
    // Accounts, vouchers and lines commit together.
    tx.commit();
}

// The companies of a kept database, written once their data is complete.
void saveCompanies(const fs::path& file, const std::vector<Company>& companies, long long lines) {
    // Only what keptCompanies restores is saved; the token is left out since each run logs in
    // afresh.
    json list = json::array();
    for (const auto& c : companies) {
        list.push_back({{"user", c.user},
                        {"tenantId", c.tenantId},
                        {"fiscalYearId", c.fiscalYearId},
                        {"base", c.base},
                        {"firstGroup", c.firstGroup}});
    }
    // Called only after every tenant is filled, so a run stopped midway leaves no file and the
    // next run writes the data again.
    std::ofstream(file) << json{{"lines", lines}, {"companies", list}}.dump();
}

// The companies of a kept database of `lines` lines, signed in afresh; none
// when there is no such database.
std::vector<Company> keptCompanies(const InProcessServer& server, const fs::path& file, long long lines) {
    // Returns none when the file is missing or was written for another line count, which makes
    // main write the data afresh.
    std::ifstream in(file);
    if (!in) return {};
    const json kept = json::parse(in);
    if (kept["lines"] != lines) return {};
    std::vector<Company> companies;
    auto c = server.client();
    for (const auto& k : kept["companies"]) {
        Company company;
        company.user = k["user"];
        company.tenantId = k["tenantId"];
        company.fiscalYearId = k["fiscalYearId"];
        company.base = k["base"];
        company.firstGroup = k["firstGroup"];
        company.token = postJson(*c, "/api/auth/login",
                                 {{"username", company.user}, {"password", "bench-password"}})["accessToken"];
        companies.push_back(company);
    }
    return companies;
}

struct Timing {
    // Median of a request's timed rounds, in milliseconds.
    double median = 0;
};

// Runs once unmeasured, then kRounds times, and returns the middle of the sorted times, index 7 of
// 15.
Timing timed(const std::function<void()>& run) {
    run();  // warm
    std::vector<double> ms;
    for (int r = 0; r < kRounds; ++r) {
        const auto t0 = SteadyClock::now();
        run();
        ms.push_back(std::chrono::duration<double, std::milli>(SteadyClock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2]};
}

// The bare peers: one aggregate each, as the request computes it.
struct Bare {
    // Query text per engine; in most cases they differ only where each engine spells the level-1
    // id.
    std::string sqlite;
    std::string postgres;
};

// Voucher lines joined to their voucher and account, for the tenant's fiscal year, deleted
// vouchers left out. extra must begin with " AND"; the trailing space lets GROUP BY or ORDER BY
// follow directly.
std::string counted(const Company& c, const std::string& extra = "") {
    return "FROM accounting_vouchers v JOIN accounting_voucher_lines l ON l.tenant_id = v.tenant_id AND "
           "l.voucher_id = v.voucher_id JOIN accounting_codes a ON a.tenant_id = l.tenant_id AND a.account_id = "
           "l.account_id WHERE v.tenant_id = " +
           std::to_string(c.tenantId) + " AND v.fiscal_year_id = " + std::to_string(c.fiscalYearId) +
           " AND v.deleted_date_time IS NULL" + extra + " ";
}

// Steps through every row and reads every column as a 64-bit integer, so each is actually
// produced; a prepare error throws with SQLite's message, and stepping stops at the first result
// that is not a row.
void runSqlite(sqlite3* db, const std::string& text) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, text.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        throw std::runtime_error(std::string("bare SQLite: ") + sqlite3_errmsg(db));
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(st); ++i) sqlite3_column_int64(st, i);
    }
    sqlite3_finalize(st);
}

// PQexec brings the whole result into client memory; any status but rows returned throws with the
// server's message after freeing the result.
void runPostgres(PGconn* conn, const std::string& text) {
    PGresult* r = PQexec(conn, text.c_str());
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        const std::string error = PQresultErrorMessage(r);
        PQclear(r);
        throw std::runtime_error("bare PostgreSQL: " + error);
    }
    PQclear(r);
}

// The process's resident memory now and at its peak since the last reset, in MB.
std::pair<double, double> residentMb() {
    // VmRSS is the resident size now and VmHWM its peak, both in kB and turned into MB; both are 0
    // when the file cannot be opened.
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return {0, 0};
    char line[256];
    double now = 0, peak = 0;
    while (std::fgets(line, sizeof line, f)) {
        long kb = 0;
        if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1) now = kb / 1024.0;
        if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) peak = kb / 1024.0;
    }
    std::fclose(f);
    return {now, peak};
}

void resetPeakMemory() {
    // On Linux, writing 5 to clear_refs resets the peak resident size to the current one, so a
    // later peak belongs to the measured call; nothing happens when the file cannot be opened.
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

// Closing another tenant's book of the same size, every voucher certified
// first: the preview and the closing itself (reopened between rounds), with
// the rise of the process's peak memory during a closing. Bare: each
// account's certified sums from the lines, as a closing without the
// rolled-up sums would read them.
void closeTheBook(InProcessServer& server, const Company& c, bool postgres, sqlite3* lite, PGconn* conn) {
    const auto tenant = std::to_string(c.tenantId);
    {
        // Certifies every uncertified, undeleted voucher first so the closing covers the whole
        // book; the session ends with this block.
        soci::session sql(server.database->pool());
        sql << "UPDATE accounting_vouchers SET certained_date_time = created_date_time, voucher_state = 1 "
               "WHERE tenant_id = " +
                   tenant + " AND certained_date_time IS NULL AND deleted_date_time IS NULL";
    }
    const httplib::Headers headers{{"Authorization", "Bearer " + c.token}, {"X-Tenant-ID", tenant}};
    const json body = {{"tenantID", c.tenantId}, {"fiscalYearID", c.fiscalYearId}};
    auto client = server.client();
    // Posts the tenant and fiscal year to a closing endpoint, retrying once on no reply; anything
    // but status 200 with "succeded" true throws, otherwise the reply's obj is returned.
    const auto call = [&](const std::string& path) {
        auto r = client->Post(path, headers, body.dump(), "application/json");
        if (!r) r = client->Post(path, headers, body.dump(), "application/json");
        if (!r || r->status != 200 || !json::parse(r->body).value("succeded", false)) {
            throw std::runtime_error(
                path + " failed: " + (r ? std::to_string(r->status) + " " + r->body : "no reply"));
        }
        return json::parse(r->body)["obj"];
    };
    // Certified sums per account straight from the lines; counted already leaves out deleted
    // vouchers.
    const std::string bare = "SELECT l.account_id, SUM(l.debit), SUM(l.credit) " + counted(c) +
                             "AND v.certained_date_time IS NOT NULL GROUP BY l.account_id";
    const auto runBare = [&] { postgres ? runPostgres(conn, bare) : runSqlite(lite, bare); };
    const char* engine = postgres ? "PostgreSQL" : "SQLite";
    std::size_t lines = 0;
    // The preview's row count is the sum of lineCount over its vouchers, reset each round so the
    // last round's count is printed.
    const auto preview = timed([&] {
        const auto obj = call("/api/fiscalyear/closingpreview");
        lines = 0;
        for (const auto& v : obj["vouchers"]) lines += v["lineCount"].get<std::size_t>();
    });
    const auto bareTime = timed(runBare);
    std::printf("%-11s %-34s %6zu %10.1f %10.1f %7.2f\n", engine, "close the book: preview", lines,
                preview.median, bareTime.median, preview.median / bareTime.median);
    // Five timed closings, each followed by a reopen so the next closes the same book again;
    // unlike timed, there is no warm-up.
    constexpr int kClosings = 5;
    std::vector<double> ms;
    double peakRise = 0;
    for (int r = 0; r < kClosings; ++r) {
        // The peak is reset before each closing and its rise measured from the resident size just
        // before; the largest of the five rises is printed.
        resetPeakMemory();
        const double before = residentMb().first;
        const auto t0 = SteadyClock::now();
        call("/api/fiscalyear/close");
        ms.push_back(std::chrono::duration<double, std::milli>(SteadyClock::now() - t0).count());
        peakRise = std::max(peakRise, residentMb().second - before);
        call("/api/fiscalyear/reopen");
    }
    std::sort(ms.begin(), ms.end());
    // Prints the median, index 2 of the five sorted times, with the fastest and slowest.
    std::printf(
        "%-11s %-34s %6zu %10.1f %10.1f %7.2f   (%d closings, %.0f to %.0f ms; peak memory +%.1f MB)\n",
        engine, "close the book: close", lines, ms[ms.size() / 2], bareTime.median,
        ms[ms.size() / 2] / bareTime.median, kClosings, ms.front(), ms.back(), peakRise);
}

// The voucher journal of the whole year (every certified voucher with all its
// lines, streamed), read by a client that counts the bytes and keeps none, so
// that the rise of the process's peak memory is the server's. Bare: the same
// lines in the same order through the engine's own library.
void voucherJournal(InProcessServer& server, const Company& c, bool postgres, sqlite3* lite, PGconn* conn) {
    // The journal of the whole fiscal year, from its first day to its last.
    const std::string path =
        "/api/accvoucherreport/monthlytaxfile?fromDate=2024-03-20T00:00:00.000"
        "&toDate=2025-03-20T00:00:00.000&yearID=" +
        std::to_string(c.fiscalYearId);
    const httplib::Headers headers{{"Authorization", "Bearer " + c.token},
                                   {"X-Tenant-ID", std::to_string(c.tenantId)}};
    constexpr int kJournalRounds = 3;
    std::vector<double> ms;
    double peakRise = 0;
    std::size_t bytes = 0, lines = 0;
    for (int r = 0; r < kJournalRounds; ++r) {
        // A new client each round, with a 600 s read timeout, since the whole year streams in one
        // reply.
        auto client = server.client();
        client->set_read_timeout(600);
        resetPeakMemory();
        const double before = residentMb().first;
        bytes = lines = 0;
        std::string tail;
        const auto t0 = SteadyClock::now();
        // Counts bytes and keys as pieces arrive and returns true to keep receiving; nothing of
        // the body is kept but a short tail.
        auto reply = client->Get(path.c_str(), headers, [&](const char* data, std::size_t length) {
            bytes += length;
            // Each line names its voucher line id once; a piece may split the key.
            tail.append(data, length);
            for (std::size_t at = tail.find("\"voucherLineID\""); at != std::string::npos;
                 at = tail.find("\"voucherLineID\"", at + 1))
                ++lines;
            // Keeps the last 16 characters, one more than the 15-character key, so a key split
            // between two pieces is found once the next piece arrives.
            tail.erase(0, tail.size() > 16 ? tail.size() - 16 : 0);
            return true;
        });
        ms.push_back(std::chrono::duration<double, std::milli>(SteadyClock::now() - t0).count());
        if (!reply || reply->status != 200) throw std::runtime_error("voucher journal failed");
        peakRise = std::max(peakRise, residentMb().second - before);
    }
    std::sort(ms.begin(), ms.end());
    // The bare peer runs once, with no warm-up and no median, unlike the request's three rounds.
    const std::string bare =
        "SELECT v.voucher_id, v.voucher_number, l.voucher_line_id, l.line_number, l.account_id, l.debit, l.credit, "
        "v.voucher_date_time FROM accounting_vouchers v JOIN accounting_voucher_lines l ON l.tenant_id = v.tenant_id "
        "AND l.voucher_id = v.voucher_id WHERE v.tenant_id = " +
        std::to_string(c.tenantId) + " AND v.fiscal_year_id = " + std::to_string(c.fiscalYearId) +
        " AND v.certained_date_time IS NOT NULL AND v.deleted_date_time IS NULL "
        "ORDER BY v.voucher_date_time, v.voucher_number, v.voucher_id, l.line_number";
    const auto t0 = SteadyClock::now();
    postgres ? runPostgres(conn, bare) : runSqlite(lite, bare);
    const double bareMs = std::chrono::duration<double, std::milli>(SteadyClock::now() - t0).count();
    std::printf(
        "%-11s %-34s %6zu %10.1f %10.1f %7.2f   (%d rounds, %.0f to %.0f ms; %.0f MB sent; peak memory +%.1f MB)\n",
        postgres ? "PostgreSQL" : "SQLite", "voucher journal, whole year", lines, ms[ms.size() / 2], bareMs,
        ms[ms.size() / 2] / bareMs, kJournalRounds, ms.front(), ms.back(), bytes / 1e6, peakRise);
}

}  // namespace

int main(int argc, char** argv) {
    // Line-buffered stdout, so each result line appears as soon as it is printed, also when piped.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    long long lines = 1'000'000;
    std::vector<std::string> only;
    std::string engine;
    fs::path kept;
    // Each flag takes the argument after it; a flag given last without a value is ignored, and
    // --only may repeat.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--lines") == 0) lines = std::stoll(argv[i + 1]);
        if (std::strcmp(argv[i], "--only") == 0) only.emplace_back(argv[i + 1]);
        if (std::strcmp(argv[i], "--engine") == 0) engine = argv[i + 1];
        if (std::strcmp(argv[i], "--data") == 0) kept = argv[i + 1];
    }
    initCrypto();
    fs::path root = kept;
    if (kept.empty()) {
        // Without --data the databases go in a fresh temporary folder, removed at the end.
        char folder[] = "/tmp/kez_bench_review_XXXXXX";
        if (!mkdtemp(folder)) return 1;
        root = folder;
    }
    fs::create_directories(root);
    // An empty --engine runs both engines; any value other than "postgresql" runs SQLite alone.
    const bool wantPostgres = engine.empty() || engine == "postgresql";
    std::unique_ptr<PrivateCluster> cluster;
    std::string pgUri;
    if (wantPostgres) {
        // With --data the cluster lives in root/cluster and the database kez_review is reused;
        // otherwise a new cluster gets a new database.
        cluster = kept.empty() ? std::make_unique<PrivateCluster>()
                               : std::make_unique<PrivateCluster>(root / "cluster");
        pgUri = kept.empty() ? cluster->createDatabase() : cluster->database("kez_review");
    }

    std::printf(
        "account review of one book: %d accounts, %lld voucher lines (%d tenants of that size in the database),\n"
        "median of %d rounds; bare: the same aggregate as one SQL query through the engine's own library\n\n",
        kLevel1 + kLevel1 * kLevel2Each + kLeaves, lines, kTenants, kRounds);
    // Each result row gives engine, request, rows, the request's median, the bare query's median
    // and their ratio.
    std::printf("%-11s %-34s %6s %10s %10s %7s\n", "engine", "request", "rows", "median ms", "bare ms",
                "ratio");
    for (const bool postgres : {false, true}) {
        if (postgres != wantPostgres && !engine.empty()) continue;
        const auto dir = root / (postgres ? "pg" : "lite");
        fs::create_directories(dir);
        // The SQLite file kez.db in the engine's folder, or the PostgreSQL URI.
        const auto target = postgres ? databaseTarget(pgUri) : databaseTarget((dir / "kez.db").string());
        const auto t0 = SteadyClock::now();
        // Starting the server, and upgrading a kept schema, count toward the data time printed
        // below.
        InProcessServer server(target, dir);
        std::vector<Company> companies;
        if (!kept.empty()) companies = keptCompanies(server, dir / "companies.json", lines);
        const bool reused = !companies.empty();
        // Tenants are made and filled one at a time in slot order 0 to 3, which gives them bases
        // 100,000 to 400,000.
        if (!reused) {
            for (int t = 0; t < kTenants; ++t) {
                companies.push_back(company(server, "tenant" + std::to_string(t)));
                fill(server, companies.back(), t, lines, postgres);
            }
            soci::session sql(server.database->pool());
            // Gathers planner statistics on the new data, in both engines, before anything is
            // timed.
            sql << "ANALYZE";
            if (!kept.empty()) saveCompanies(dir / "companies.json", companies, lines);
        }
        std::printf("%-11s (data %s in %.0f s)\n", postgres ? "PostgreSQL" : "SQLite",
                    reused ? "reused, schema brought up to date," : "written",
                    std::chrono::duration<double>(SteadyClock::now() - t0).count());
        // The measured tenant is the second, so that tenants lie on both sides of it.
        const auto& c = companies[1];
        const auto tenant = std::to_string(c.tenantId);
        // Level-1 id from the path's first segment: for "/200000/200100/201000/" the text from
        // position 2 up to the next slash is 200000; split_part(path, '/', 2) gives the same on
        // PostgreSQL.
        const std::string l1Sqlite = "CAST(substr(a.path, 2, instr(substr(a.path, 2), '/') - 1) AS INTEGER)";
        const std::string l1Postgres = "split_part(a.path, '/', 2)::bigint";
        // The voucher types the request bodies select, repeated in the bare queries.
        const std::string types = " AND v.voucher_type IN (2, 3, 5, 7)";
        const std::string month =
            " AND v.book_date >= '2024-06-01' AND v.book_date < "
            "'2024-07-01'";
        // Accounts under the tenant's first level-1 account, id base, that account included since
        // % also matches an empty rest.
        const std::string under = " AND a.path LIKE '/" + std::to_string(c.base) + "/%'";
        const std::string inGroup = " AND a.account_group_code = " + std::to_string(c.firstGroup);
        // The whole-book browse body; the other bodies copy it and change a field or two.
        json browse = {{"fromDate", nullptr},
                       {"toDate", nullptr},
                       {"fromNumber", nullptr},
                       {"toNumber", nullptr},
                       {"voucherType", {2, 3, 5, 7}},
                       {"voucherState", false},
                       {"tenantID", c.tenantId},
                       {"masterCode", 0},
                       {"masterLevel", 0},
                       {"slaveLevel", nullptr},
                       {"includeEmptyCodes", false}};
        json ranged = browse;
        ranged["fromDate"] = "2024-06-01T00:00:00.000";
        ranged["toDate"] = "2024-06-30T00:00:00.000";
        json detail = browse;
        detail["masterCode"] = c.base;
        detail["masterLevel"] = 1;
        const json treeRoot = {{"queryParam", ""},
                               {"tenantID", c.tenantId},
                               {"fiscalYearID", c.fiscalYearId},
                               {"nodeCode", nullptr},
                               {"nodeType", nullptr}};
        json treeLevel = treeRoot;
        treeLevel["nodeCode"] = c.firstGroup;
        treeLevel["nodeType"] = false;
        const json balance = {{"tenantID", c.tenantId}, {"fiscalYearID", c.fiscalYearId}};
        json trialWhole = browse;
        trialWhole["level"] = 3;
        json trialMonth = ranged;
        trialMonth["level"] = 1;
        json ledger = browse;
        ledger["accountID"] = c.base;
        ledger["pageSize"] = 200;
        json profitLoss = browse;
        profitLoss["level"] = 1;
        const json dashboard = {{"tenantID", c.tenantId}, {"today", "2024-08-01T00:00:00"}};
        // The months of 1403 (Farvardin to Shahrivar of 31 days, Mehr to Bahman of 30, Esfand of 30 in a leap
        // year).
        std::string byMonth = "SELECT CASE WHEN v.book_date = '' THEN -1";
        {
            // Thirteen bounds give month numbers 0 to 12: a date before the first bound is 0, one
            // before the fourth but not the third is 3, one at or after the last is 13, and an
            // empty book_date is −1.
            const char* bounds[] = {"2024-03-20", "2024-04-20", "2024-05-21", "2024-06-21", "2024-07-22",
                                    "2024-08-22", "2024-09-22", "2024-10-22", "2024-11-21", "2024-12-21",
                                    "2025-01-20", "2025-02-19", "2025-03-21"};
            for (std::size_t i = 0; i < std::size(bounds); ++i)
                byMonth += " WHEN v.book_date < '" + std::string(bounds[i]) + "' THEN " + std::to_string(i);
            byMonth += " ELSE 13 END, l.account_id, SUM(l.debit), SUM(l.credit) ";
        }
        // A journal page of 1,000; the bare query takes 1,001 rows, one beyond the page.
        json journalFirst = browse;
        journalFirst["pageSize"] = 1000;
        json journalDeep = journalFirst;
        // The server starts this page from the cursor; the bare peer starts after the same time
        // with zeros for the rest of the ordering key.
        journalDeep["cursor"] = "2024-09-01T00:00:00.000|0|0|0|0";
        json ledgerFirst = browse;
        ledgerFirst["pageSize"] = 1000;
        ledgerFirst["by"] = "voucher";
        const std::string bookOrder =
            "ORDER BY v.voucher_date_time, v.voucher_number, v.voucher_id, l.line_number LIMIT 1001";
        const std::string afterSeptember =
            " AND (v.voucher_date_time, v.voucher_number, v.voucher_id, l.line_number) > ('2024-09-01T00:00:00.000', "
            "0, 0, 0)";
        const std::string underFirst = " AND a.path LIKE '/" + std::to_string(c.base) + "/%'";
        // General ledger grouped by voucher for the accounts under the first level-1 account, in
        // book order, 1,001 rows.
        const std::string byVoucher =
            "SELECT v.voucher_date_time, v.voucher_number, v.voucher_id, SUM(l.debit), SUM(l.credit) " +
            counted(c, types + underFirst) +
            "GROUP BY v.voucher_id, v.voucher_date_time, v.voucher_number ORDER BY v.voucher_date_time, "
            "v.voucher_number, v.voucher_id LIMIT 1001";
        // Four sums: debit and credit before start, then from start on; with the until-end filter
        // the latter are the period's movements.
        const auto openingAndRange = [](const std::string& start) {
            const std::string before = "v.voucher_date_time < '" + start + "'";
            return "SUM(CASE WHEN " + before + " THEN l.debit ELSE 0 END), SUM(CASE WHEN " + before +
                   " THEN l.credit ELSE 0 END), SUM(CASE WHEN " + before +
                   " THEN 0 ELSE l.debit END), SUM(CASE WHEN " + before + " THEN 0 ELSE l.credit END) ";
        };
        const std::string openingAndMonth = openingAndRange("2024-06-01");
        // Lines up to the month's end only, with a null voucher time left out.
        const std::string untilMonthEnd =
            types + " AND v.book_date < '2024-07-01' AND v.voucher_date_time IS NOT NULL";
        // Khordad 1403, a whole Jalali month, as a bookkeeper closes it.
        json khordad = browse;
        khordad["fromDate"] = "2024-05-21T00:00:00.000";
        khordad["toDate"] = "2024-06-20T00:00:00.000";
        json trialKhordad = khordad;
        trialKhordad["level"] = 1;
        const std::string inKhordad = " AND v.book_date >= '2024-05-21' AND v.book_date < '2024-06-21'";
        const std::string untilKhordadEnd =
            types + " AND v.book_date < '2024-06-21' AND v.voucher_date_time IS NOT NULL";
        // A ledger card page of 200, and one row more.
        const std::string cardOrder =
            "ORDER BY v.voucher_date_time, v.voucher_number, v.voucher_id, l.line_number LIMIT 201";
        const std::string cardColumns =
            "SELECT v.voucher_date_time, v.voucher_number, l.line_number, l.debit, l.credit ";
        // Only accounts in the tenant's groups of entity types 31 and 32.
        const std::string profitLossGroups =
            " AND a.account_group_code IN (SELECT g.code FROM accounting_code_groups g WHERE g.tenant_id = " +
            tenant + " AND g.entity_type IN (31, 32))";
        // A measured request: its name, used by --only and the printout, its path and body, and
        // its bare peer for each engine.
        struct Case {
            const char* what;
            std::string path;
            json body;
            Bare bare;
        };
        std::vector<Case> cases = {
            {"browse top level, whole book",
             "/api/accvoucher/brows",
             browse,
             {"SELECT " + l1Sqlite + ", SUM(l.debit), SUM(l.credit) " + counted(c, types) + "GROUP BY 1",
              "SELECT " + l1Postgres + ", SUM(l.debit), SUM(l.credit) " + counted(c, types) + "GROUP BY 1"}},
            {"browse top level, one month",
             "/api/accvoucher/brows",
             ranged,
             {"SELECT " + l1Sqlite + ", SUM(l.debit), SUM(l.credit) " + counted(c, types + month) +
                  "GROUP BY 1",
              "SELECT " + l1Postgres + ", SUM(l.debit), SUM(l.credit) " + counted(c, types + month) +
                  "GROUP BY 1"}},
            {"browse top level, one Jalali month",
             "/api/accvoucher/brows",
             khordad,
             {"SELECT " + l1Sqlite + ", SUM(l.debit), SUM(l.credit) " + counted(c, types + inKhordad) +
                  "GROUP BY 1",
              "SELECT " + l1Postgres + ", SUM(l.debit), SUM(l.credit) " + counted(c, types + inKhordad) +
                  "GROUP BY 1"}},
            {"browse detail of one account",
             "/api/accvoucher/brows",
             detail,
             {"SELECT a.parent_account_id, SUM(l.debit), SUM(l.credit) " + counted(c, types + under) +
                  "GROUP BY 1",
              "SELECT a.parent_account_id, SUM(l.debit), SUM(l.credit) " + counted(c, types + under) +
                  "GROUP BY 1"}},
            {"tree root (groups)",
             "/api/accvoucher/browstree",
             treeRoot,
             {"SELECT a.account_group_code, SUM(l.debit), SUM(l.credit) " + counted(c) + "GROUP BY 1",
              "SELECT a.account_group_code, SUM(l.debit), SUM(l.credit) " + counted(c) + "GROUP BY 1"}},
            {"tree, a group opened",
             "/api/accvoucher/browstree",
             treeLevel,
             {"SELECT " + l1Sqlite + ", SUM(l.debit), SUM(l.credit) " + counted(c, inGroup) + "GROUP BY 1",
              "SELECT " + l1Postgres + ", SUM(l.debit), SUM(l.credit) " + counted(c, inGroup) +
                  "GROUP BY 1"}},
            {"balance sheet",
             "/api/account/loadbalance",
             balance,
             {"SELECT l.account_id, SUM(l.debit), SUM(l.credit) " + counted(c) + "GROUP BY 1",
              "SELECT l.account_id, SUM(l.debit), SUM(l.credit) " + counted(c) + "GROUP BY 1"}},
            {"trial balance level 3, whole book",
             "/api/accreport/trialbalance",
             trialWhole,
             {"SELECT l.account_id, SUM(l.debit), SUM(l.credit) " + counted(c, types) + "GROUP BY 1",
              "SELECT l.account_id, SUM(l.debit), SUM(l.credit) " + counted(c, types) + "GROUP BY 1"}},
            {"trial balance level 1, one month",
             "/api/accreport/trialbalance",
             trialMonth,
             {"SELECT " + l1Sqlite + ", " + openingAndMonth + counted(c, untilMonthEnd) + "GROUP BY 1",
              "SELECT " + l1Postgres + ", " + openingAndMonth + counted(c, untilMonthEnd) + "GROUP BY 1"}},
            {"trial balance level 1, one Jalali month",
             "/api/accreport/trialbalance",
             trialKhordad,
             {"SELECT " + l1Sqlite + ", " + openingAndRange("2024-05-21") + counted(c, untilKhordadEnd) +
                  "GROUP BY 1",
              "SELECT " + l1Postgres + ", " + openingAndRange("2024-05-21") + counted(c, untilKhordadEnd) +
                  "GROUP BY 1"}},
            {"ledger card, first page",
             "/api/accreport/ledgercard",
             ledger,
             {cardColumns + counted(c, types + under) + cardOrder,
              cardColumns + counted(c, types + under) + cardOrder}},
            {"journal, first page of 1,000",
             "/api/accreport/journal",
             journalFirst,
             {cardColumns + counted(c, types) + bookOrder, cardColumns + counted(c, types) + bookOrder}},
            {"journal, a page from September",
             "/api/accreport/journal",
             journalDeep,
             {cardColumns + counted(c, types + afterSeptember) + bookOrder,
              cardColumns + counted(c, types + afterSeptember) + bookOrder}},
            {"general ledger, first page of 1,000",
             "/api/accreport/generalledger",
             ledgerFirst,
             {byVoucher, byVoucher}},
            {"profit and loss",
             "/api/accreport/profitloss",
             profitLoss,
             {"SELECT " + l1Sqlite + ", SUM(l.debit), SUM(l.credit) " + counted(c, types + profitLossGroups) +
                  "GROUP BY 1",
              "SELECT " + l1Postgres + ", SUM(l.debit), SUM(l.credit) " +
                  counted(c, types + profitLossGroups) + "GROUP BY 1"}},
        };
        // The dashboard case groups by month number and account.
        cases.push_back({"dashboard figures",
                         "/api/dashboard/figures",
                         dashboard,
                         {byMonth + counted(c) + "GROUP BY 1, 2", byMonth + counted(c) + "GROUP BY 1, 2"}});
        sqlite3* lite = nullptr;
        // The bare peers use their own connections; SQLite opens the server's file read-only.
        if (!postgres) sqlite3_open_v2((dir / "kez.db").c_str(), &lite, SQLITE_OPEN_READONLY, nullptr);
        PGconn* conn = postgres ? PQconnectdb(pgUri.c_str()) : nullptr;
        // True with no --only, otherwise when the name contains any --only text.
        const auto wanted = [&](const std::string& what) {
            return only.empty() || std::any_of(only.begin(), only.end(), [&](const std::string& text) {
                       return what.find(text) != std::string::npos;
                   });
        };
        // Runs only when the dashboard case will, choosing the cash account before it is timed.
        if (wanted("dashboard")) {
            // The dashboard sums a chosen cash account too, as a company's does.
            const httplib::Headers headers{{"Authorization", "Bearer " + c.token}};
            const json choice = {{"tenantID", c.tenantId}, {"cash", {c.base}}};
            auto r =
                server.client()->Post("/api/dashboard/accounts", headers, choice.dump(), "application/json");
            if (!r || r->status != 200) throw std::runtime_error("choosing the dashboard's accounts failed");
        }
        for (const auto& k : cases) {
            if (!wanted(k.what)) continue;
            const httplib::Headers headers{{"Authorization", "Bearer " + c.token},
                                           {"X-Tenant-ID", tenant},
                                           {"X-Fiscal-Year-ID", std::to_string(c.fiscalYearId)}};
            // Set in every round; the last round's count is printed.
            std::size_t rows = 0;
            // A fresh connection: the server closes one idle for 2 s.
            auto client = server.client();
            const auto request = timed([&] {
                auto r = client->Post(k.path, headers, k.body.dump(), "application/json");
                // One retry when no reply comes at all.
                if (!r) r = client->Post(k.path, headers, k.body.dump(), "application/json");
                if (!r || r->status != 200) {
                    throw std::runtime_error(std::string(k.what) + " failed: " +
                                             (r ? std::to_string(r->status) + " " + r->body : "no reply"));
                }
                const auto obj = json::parse(r->body)["obj"];
                // An array's size, or the size of the object's lines, months or rows, checked in
                // that order.
                rows = !obj.is_object()         ? obj.size()
                       : obj.contains("lines")  ? obj["lines"].size()
                       : obj.contains("months") ? obj["months"].size()
                                                : obj["rows"].size();
            });
            const auto bare = timed([&] {
                if (postgres) {
                    runPostgres(conn, k.bare.postgres);
                } else {
                    runSqlite(lite, k.bare.sqlite);
                }
            });
            // A zero bare median prints a ratio of 0 rather than dividing by it.
            std::printf("%-11s %-34s %6zu %10.1f %10.1f %7.2f\n", postgres ? "PostgreSQL" : "SQLite", k.what,
                        rows, request.median, bare.median,
                        bare.median > 0 ? request.median / bare.median : 0);
        }
        // Measured on the same tenant as the cases.
        if (wanted("voucher journal")) voucherJournal(server, c, postgres, lite, conn);
        // Closing changes the book for good: only on data written for this run.
        if (wanted("close the book") && kept.empty())
            closeTheBook(server, companies[2], postgres, lite, conn);
        // The bare connections close before the next engine's server starts.
        if (lite) sqlite3_close(lite);
        if (conn) PQfinish(conn);
    }
    // The cluster is released before its folder may be removed.
    cluster.reset();
    if (kept.empty()) {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    return 0;
}
