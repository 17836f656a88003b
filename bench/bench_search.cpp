// kez_server's search: one tenant's 100,000 account groups (three more
// tenants' rows in the same tables), searched over HTTPS for a two-letter, a
// three-letter and a five-letter text, page 1 and page 500, on SQLite and on
// PostgreSQL; beside it the same three statements (total, filtered count, the page's rows) run
// alone through the engine's own client library: on SQLite a text of three
// characters or more goes through the trigram index, as the server's does. Groups stand in for the
// searched records until accounts exist: the search path is the same.

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench_server_support.h"
#include "book_store.h"
#include "crypto.h"
#include "private_cluster.h"
#include "search_text.h"

namespace {

namespace fs = std::filesystem;
using namespace kez::server;
using kez::bench::InProcessServer;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

// The searched tenant's row count; kOtherTenants more tenants get kOtherRows each, so 60,000
// foreign rows share the tables.
constexpr int kRows = 100000;
constexpr int kOtherTenants = 3;
constexpr int kOtherRows = 20000;
// Timed repetitions per measurement, after one untimed warm-up run.
constexpr int kRounds = 300;

// Names built from syllables, so that a two-letter text matches many rows and
// a five-letter one few.
std::string nameOf(int i) {
    // Twenty syllables; each name picks four of them by the base-20 digits of a scrambled index.
    static const char* syllables[] = {"حسا", "ب", "دار", "ای", "بان", "ک",  "صند", "وق", "کا", "لا",
                                      "فرو", "ش", "خری", "د",  "هزی", "نه", "درآ", "مد", "اس", "ناد"};
    constexpr int n = sizeof syllables / sizeof *syllables;
    std::string name;
    // The largest i, 99,999, gives 791,892,094 here, which still fits in an int. For i = 0, x = 13
    // gives digits 13, 0, 0, 0, so the name is syllables 13 and 0, a space, then syllable 0 twice,
    // then " 0".
    int x = i * 7919 + 13;
    for (int k = 0; k < 4; ++k) {
        name += syllables[x % n];
        x /= n;
        if (k == 1) name += ' ';
    }
    // The trailing index makes every name distinct even when the syllables repeat.
    return name + " " + std::to_string(i);
}

struct Account {
    std::string token;
    long long tenantId = 0;
};

// Signs up a user, registers a tenant with the signup reply's personCode and registrationToken,
// then logs in for the bearer token; the tenant id is read from the persons row, not from any
// reply.
Account company(const InProcessServer& server, const std::string& user) {
    auto c = server.client();
    auto signup = json::parse(c->Post("/api/auth/signup",
                                      json{{"firstName", "a"},
                                           {"lastName", "b"},
                                           {"phoneNumber", "1"},
                                           {"sexuality", true},
                                           {"username", user},
                                           {"password", "bench-password"}}
                                          .dump(),
                                      "application/json")
                                  ->body);
    c->Post("/api/auth/tenant",
            json{{"representatorCode", signup["personCode"]},
                 {"registrationToken", signup["registrationToken"]},
                 {"representorIsOwner", false},
                 {"title", "شرکت " + user},
                 {"name", "مدیر"},
                 {"phoneNumber", "1"},
                 {"personType", true},
                 {"sexuality", true}}
                .dump(),
            "application/json");
    auto login = json::parse(c->Post("/api/auth/login",
                                     json{{"username", user}, {"password", "bench-password"}}.dump(),
                                     "application/json")
                                 ->body);
    Account account;
    account.token = login["accessToken"];
    soci::session sql(server.database->pool());
    const long long person = signup["personCode"];
    sql << "SELECT tenant_id FROM persons WHERE code = :c", soci::into(account.tenantId), soci::use(person);
    return account;
}

// All rows go in under one write transaction, committed once at the end; the third field
// alternates between 11 and 12 by row parity.
void fill(InProcessServer& server, long long tenantId, int rows) {
    soci::session sql(server.database->pool());
    Transaction tx(*server.database, sql, Mode::Write);
    TenantDb db(sql, tenantId);
    for (int i = 0; i < rows; ++i) insertAccountGroup(db, {0, nameOf(i), 11 + i % 2, ""});
    tx.commit();
}

struct Timing {
    double median = 0, p99 = 0;
};

// Sorts the samples and takes the element at size/2 as the median and the element at
// floor(size·0.99), clamped to the last index, as p99; with 300 samples these are indices 150 and
// 297.
Timing timing(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, static_cast<std::size_t>(ms.size() * 0.99))]};
}

Timing timed(const std::function<void()>& run) {
    run();  // warm
    std::vector<double> ms;
    for (int r = 0; r < kRounds; ++r) {
        const auto t0 = Clock::now();
        run();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    return timing(ms);
}

// Parameters are written PostgreSQL-style: $1 is the tenant, $2 the search pattern, $3 the row
// offset; pages are 10 rows. The LIKE pattern treats backslash as its escape character.
const char* kTotal = "SELECT COUNT(*) FROM accounting_code_groups WHERE tenant_id = $1";
const char* kFiltered =
    "SELECT COUNT(*) FROM accounting_code_groups WHERE tenant_id = $1 AND search_text LIKE $2 ESCAPE '\\'";
const char* kPage =
    "SELECT code, account_group_name, entity_type, description FROM accounting_code_groups WHERE tenant_id = $1 "
    "AND search_text LIKE $2 ESCAPE '\\' ORDER BY code LIMIT 10 OFFSET $3";
// SQLite finds a text of three characters or more through the table's trigram
// index (the phrase of the text), and a shorter one by its bytes in the index
// of the search texts.
const char* kIndexedFiltered =
    "SELECT COUNT(*) FROM accounting_code_groups WHERE tenant_id = $1 AND rowid IN (SELECT rowid FROM "
    "accounting_code_groups_search WHERE accounting_code_groups_search MATCH $2)";
const char* kIndexedPage =
    "SELECT code, account_group_name, entity_type, description FROM accounting_code_groups WHERE tenant_id = $1 "
    "AND rowid IN (SELECT rowid FROM accounting_code_groups_search WHERE accounting_code_groups_search MATCH $2) "
    "ORDER BY code LIMIT 10 OFFSET $3";
// Without the trigram index, a short text is found with instr, a plain substring test on the
// stored search text.
const char* kShortFiltered =
    "SELECT COUNT(*) FROM accounting_code_groups WHERE tenant_id = $1 AND instr(search_text, $2) > 0";
const char* kShortPage =
    "SELECT code, account_group_name, entity_type, description FROM accounting_code_groups WHERE tenant_id = $1 "
    "AND instr(search_text, $2) > 0 ORDER BY code LIMIT 10 OFFSET $3";

// Turns each "$n" into "?n", SQLite's numbered parameter, so one statement text serves both
// engines; the scan resumes at the replaced character, which is now '?'.
std::string forSqlite(std::string text) {
    for (auto at = text.find('$'); at != std::string::npos; at = text.find('$', at)) text[at] = '?';
    return text;
}

void bareSqlite(const fs::path& file, long long tenant, const std::string& normal, long long offset) {
    // Opened read-only on the first call and kept for every later call, so only the first file
    // path passed is ever used; statements are prepared fresh on each call.
    static sqlite3* db = nullptr;
    if (!db) sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    // Same choice as the server: a text holding a trigram is matched as a phrase through the
    // index; a shorter one is matched raw with instr.
    const bool indexed = holdsTrigram(normal);
    const std::string match = indexed ? containsPhrase(normal) : normal;
    for (const char* text :
         {kTotal, indexed ? kIndexedFiltered : kShortFiltered, indexed ? kIndexedPage : kShortPage}) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, forSqlite(text).c_str(), -1, &st, nullptr);
        sqlite3_bind_int64(st, 1, tenant);
        // These comparisons are of pointers, which works because the loop iterates over the very
        // constants named here.
        if (text != kTotal) sqlite3_bind_text(st, 2, match.c_str(), -1, SQLITE_TRANSIENT);
        if (text == kShortPage || text == kIndexedPage) sqlite3_bind_int64(st, 3, offset);
        while (sqlite3_step(st) == SQLITE_ROW) {
            // Fetching every column as text makes SQLite produce each value, as a client reading
            // the rows would.
            for (int c = 0; c < sqlite3_column_count(st); ++c) sqlite3_column_text(st, c);
        }
        sqlite3_finalize(st);
    }
}

void barePostgres(PGconn* conn, long long tenant, const std::string& pattern, long long offset) {
    const auto t = std::to_string(tenant), o = std::to_string(offset);
    for (const char* text : {kTotal, kFiltered, kPage}) {
        const char* values[] = {t.c_str(), pattern.c_str(), o.c_str()};
        // The three parameter values are given in order, so passing a count of 1, 2 or 3 binds
        // just the first ones each statement uses.
        const int count = text == kTotal ? 1 : text == kFiltered ? 2 : 3;
        PGresult* r = PQexecParams(conn, text, count, nullptr, values, nullptr, nullptr, 0);
        PQclear(r);
    }
}

}  // namespace

int main() {
    // Line buffering makes each result row appear as soon as it is printed.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    initCrypto();
    // mkdtemp replaces the trailing XXXXXX in place with a unique name and creates that directory;
    // on failure the program exits with status 1 before any database is made.
    char folder[] = "/tmp/kez_bench_search_XXXXXX";
    if (!mkdtemp(folder)) return 1;
    const fs::path root = folder;
    PrivateCluster cluster;
    const auto pgUri = cluster.createDatabase();

    std::printf(
        "search of one tenant's %d account groups (%d more rows of %d other tenants), %d rounds each;\n"
        "bare: the same SQL through the engine's own library\n\n",
        kRows, kOtherTenants * kOtherRows, kOtherTenants, kRounds);
    std::printf("%-11s %-6s %5s %9s %9s %9s %9s %9s %7s\n", "engine", "text", "page", "filtered", "median",
                "p99", "bare med", "bare p99", "p99/bare");
    const std::vector<std::string> texts = {"ان", "حسا", "صندوق"};  // two letters, three and five
    // SQLite runs first, then PostgreSQL, each with its own directory; the SQLite file dir/kez.db
    // is the one bareSqlite later opens.
    for (const bool postgres : {false, true}) {
        const auto dir = root / (postgres ? "pg" : "lite");
        const auto target = postgres ? databaseTarget(pgUri) : databaseTarget((dir / "kez.db").string());
        InProcessServer server(target, dir);
        const auto main = company(server, "main");
        fill(server, main.tenantId, kRows);
        for (int t = 0; t < kOtherTenants; ++t)
            fill(server, company(server, "other" + std::to_string(t)).tenantId, kOtherRows);
        PGconn* conn = postgres ? PQconnectdb(pgUri.c_str()) : nullptr;
        // Updates the planner statistics after the bulk load, so the timed statements are planned
        // on the actual row counts.
        if (postgres) PQclear(PQexec(conn, "ANALYZE"));
        for (const auto& text : texts) {
            // The bare PostgreSQL run uses the LIKE pattern, while the bare SQLite run works from
            // the normalized text itself.
            const auto normal = searchNormal(text);
            const auto pattern = containsPattern(normal);
            for (const long long page : {1LL, 500LL}) {
                std::string encoded;
                // Percent-encodes every byte. Each of these letters takes two bytes in UTF-8, so
                // the two-letter text becomes four %XX escapes, 12 characters.
                for (unsigned char ch : text) {
                    char hex[4];
                    std::snprintf(hex, sizeof hex, "%%%02X", ch);
                    encoded += hex;
                }
                const auto path = "/api/search/accountingCodeGroup/" + std::to_string(page) + "/" + encoded +
                                  "?tenantID=" + std::to_string(main.tenantId);
                const httplib::Headers headers{{"Authorization", "Bearer " + main.token}};
                // Holds the filteredCount from the last reply, printed with the timings.
                long long filtered = -1;
                // A fresh connection: the server closes one idle for 2 s (while the bare SQL ran).
                auto client = server.client();
                const auto overHttps = timed([&] {
                    auto r = client->Get(path, headers);
                    // The server ends a connection after 100 requests; the client opens the next.
                    if (!r) r = client->Get(path, headers);
                    if (!r || r->status != 200) {
                        throw std::runtime_error(
                            "search failed: " + (r ? std::to_string(r->status) + " " + r->body : "no reply"));
                    }
                    filtered = json::parse(r->body)["filteredCount"].get<long long>();
                });
                // Page 1 starts at offset 0 and page 500 at offset 4990, matching the server's
                // 10-row pages.
                const long long offset = (page - 1) * 10;
                const auto bare = timed([&] {
                    if (postgres) {
                        barePostgres(conn, main.tenantId, pattern, offset);
                    } else {
                        bareSqlite(dir / "kez.db", main.tenantId, normal, offset);
                    }
                });
                // printf pads by bytes, not letters: with L two-byte letters the width 6 + 2L − L
                // leaves 6 − L spaces, so each text fills six display columns.
                std::printf("%-11s %-*s %5lld %9lld %9.2f %9.2f %9.2f %9.2f %7.2f\n",
                            postgres ? "PostgreSQL" : "SQLite",
                            static_cast<int>(6 + text.size() - text.size() / 2), text.c_str(), page, filtered,
                            overHttps.median, overHttps.p99, bare.median, bare.p99,
                            bare.p99 > 0 ? overHttps.p99 / bare.p99 : 0);
            }
        }
        if (conn) PQfinish(conn);
    }
    // The error_code overload keeps a failed cleanup from throwing, so the program still exits
    // with 0.
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return 0;
}
