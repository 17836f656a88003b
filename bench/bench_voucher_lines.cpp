// Storing voucher lines one request at a time, as the line table sends them:
// POST /api/accvoucher/insertline over HTTPS on loopback, appending to a
// voucher that already holds 1,000 and 99,000 lines (a voucher's cap is
// 100,000), on SQLite (WAL, synchronous FULL, as the server runs) and on
// PostgreSQL. Beside it the
// same rows inserted by a bare loop through the engine's own library, one
// transaction per row, with the same durability; and 10,000 lines stored in
// one insertlines request beside 10,000 insertline requests; with --trail,
// the same requests with the audit trail kept and not, in turn. Figures,
// never pass/fail.

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "account_store.h"
#include "bench_server_support.h"
#include "book_store.h"
#include "crypto.h"
#include "org_store.h"
#include "private_cluster.h"
#include "voucher_store.h"

namespace {

namespace fs = std::filesystem;
using namespace kez::server;
using kez::bench::InProcessServer;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

// kStores is the number of lines timed per voucher in each single-line run. kBatch is the number
// of lines in the batch comparison, both as one insertlines request and as that many insertline
// requests.
constexpr int kStores = 1000;   // lines stored and timed on each voucher
constexpr int kBatch = 10'000;  // lines of one insertlines request
// The second ends at the line cap of a voucher (100,000) once the timed lines are in.
const long long kSizes[] = {1000, 99000};

// Holds what every timed request needs: the bearer token, plus the ids that company() creates
// directly in the database.
struct Company {
    std::string token;
    long long tenantId = 0;
    long long fiscalYearId = 0;
    long long accountId = 0;
};

// Sends a JSON POST with a bearer token and tries once more when no reply came back. It throws on
// a missing reply or any non-200 status, with the path, status and body in the message, and
// otherwise returns the parsed body.
json post(httplib::SSLClient& c, const std::string& path, const json& body, const std::string& token) {
    const httplib::Headers headers{{"Authorization", "Bearer " + token}};
    auto r = c.Post(path, headers, body.dump(), "application/json");
    // The server ends a connection after 100 requests; the client opens the next.
    if (!r) r = c.Post(path, headers, body.dump(), "application/json");
    if (!r || r->status != 200) {
        throw std::runtime_error(path +
                                 " failed: " + (r ? std::to_string(r->status) + " " + r->body : "no reply"));
    }
    return json::parse(r->body);
}

// Sets up the company in order. It signs up, registers the tenant with the personCode and
// registrationToken from signup, and logs in. It then writes straight to the database, in one
// write transaction, the fiscal year, one account group and one level-1 account.
Company company(const InProcessServer& server) {
    auto c = server.client();
    auto signup = post(*c, "/api/auth/signup",
                       json{{"firstName", "a"},
                            {"lastName", "b"},
                            {"phoneNumber", "1"},
                            {"sexuality", true},
                            {"username", "main"},
                            {"password", "bench-password"}},
                       "");
    post(*c, "/api/auth/tenant",
         json{{"representatorCode", signup["personCode"]},
              {"registrationToken", signup["registrationToken"]},
              {"representorIsOwner", false},
              {"title", "شرکت"},
              {"name", "مدیر"},
              {"phoneNumber", "1"},
              {"personType", true},
              {"sexuality", true}},
         "");
    auto login = post(*c, "/api/auth/login", json{{"username", "main"}, {"password", "bench-password"}}, "");
    Company out;
    out.token = login["accessToken"];
    soci::session sql(server.database->pool());
    const long long person = signup["personCode"];
    // The tenant id is not in the replies used here, so it is read from the person that signup
    // created.
    sql << "SELECT tenant_id FROM persons WHERE code = :c", soci::into(out.tenantId), soci::use(person);
    Transaction tx(*server.database, sql, Mode::Write);
    out.fiscalYearId =
        createFiscalYear(sql, out.tenantId, "سال", "2024-03-20T00:00:00.000", "2025-03-20T23:59:59.000");
    TenantDb db(sql, out.tenantId);
    const long long group = insertAccountGroup(db, {0, "دارایی", 11, ""});
    Account account;
    account.code = "1";
    account.name = "صندوق";
    account.level = 1;
    account.groupCode = group;
    out.accountId = insertAccount(db, account);
    tx.commit();
    return out;
}

// A voucher holding `lines` balanced lines, written directly in one statement.
long long voucherOf(InProcessServer& server, const Company& c, long long lines, bool postgres) {
    soci::session sql(server.database->pool());
    Transaction tx(*server.database, sql, Mode::Write);
    TenantDb db(sql, c.tenantId);
    Voucher v;
    v.fiscalYearId = c.fiscalYearId;
    v.date = "2024-06-01T00:00:00.000";
    v.createdAt = v.date;
    insertVoucher(db, v);
    // Line n gets a debit of 100 when n is odd and a credit of 100 when n is even.
    const std::string rows =
        "SELECT CAST(:tenant AS BIGINT), CAST(:voucher AS BIGINT), n, CAST(:account AS BIGINT), 'ردیف', CASE WHEN n % 2 = 1 THEN 100 ELSE 0 END, "
        "CASE WHEN n % 2 = 1 THEN 0 ELSE 100 END";
    const std::string insert =
        "INSERT INTO accounting_voucher_lines (tenant_id, voucher_id, line_number, account_id, line_description, "
        "debit, credit) ";
    // PostgreSQL counts 1 to lines with generate_series, and SQLite counts them with a recursive
    // CTE. Both feed the same SELECT of rows.
    if (postgres) {
        db.once(insert + rows + " FROM generate_series(1, CAST(:lines AS BIGINT)) AS s(n)"),
            soci::use(v.id, "voucher"), soci::use(c.accountId, "account"), soci::use(lines, "lines");
    } else {
        db.once("WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < :lines) " + insert +
                rows + " FROM s"),
            soci::use(lines, "lines"), soci::use(v.id, "voucher"), soci::use(c.accountId, "account");
    }
    // Credits come from the even n and debits from the odd n. With 1000 lines, debit and credit
    // are both 50000; with 999 lines, debit is 50000 and credit 49900.
    const long long half = lines / 2 * 100;
    const long long odd = lines % 2 * 100;
    const long long debit = half + odd;
    // Because the lines bypass the server, the voucher's stored count and sums are set here to
    // match the rows just inserted.
    db.once(
        "UPDATE accounting_vouchers SET line_count = :lines, sum_debit = :debit, sum_credit = :credit "
        "WHERE tenant_id = :tenant AND voucher_id = :id"),
        soci::use(lines, "lines"), soci::use(debit, "debit"), soci::use(half, "credit"),
        soci::use(v.id, "id");
    tx.commit();
    return v.id;
}

struct Figures {
    double rate = 0;  // lines a second
    double median = 0;
    double p99 = 0;
};

// Takes ms by value and sorts the copy. The median is at index size/2 and p99 at floor(size*0.99),
// capped at the last index; for 1000 samples those are 500 and 990. The rate is samples over total
// seconds.
Figures figures(std::vector<double> ms, double seconds) {
    std::sort(ms.begin(), ms.end());
    return {static_cast<double>(ms.size()) / seconds, ms[ms.size() / 2],
            ms[std::min(ms.size() - 1, static_cast<std::size_t>(static_cast<double>(ms.size()) * 0.99))]};
}

// Each round is timed on its own for the latency figures, while the rate uses the wall time of the
// whole loop, including the gaps between rounds.
Figures timed(int rounds, const std::function<void(int)>& run) {
    std::vector<double> ms;
    const auto start = Clock::now();
    for (int r = 0; r < rounds; ++r) {
        const auto t0 = Clock::now();
        run(r);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    return figures(ms, std::chrono::duration<double>(Clock::now() - start).count());
}

// Even r carries a debit of 100 and odd r a credit of 100, so each pair of lines balances.
json lineBody(const Company& c, long long voucher, int r) {
    return {{"voucherLineID", 0},
            {"voucherID", voucher},
            {"lineNumber", 0},
            {"accountID", c.accountId},
            {"lineDescription", "ردیف"},
            {"debit", r % 2 ? 0.0 : 100.0},
            {"credit", r % 2 ? 100.0 : 0.0},
            {"lineDateTime", nullptr},
            {"referToLineGroup", 0},
            {"linePointId", 0},
            {"accountingVoucher", nullptr},
            {"accountingCode", nullptr},
            {"accountName", ""}};
}

// All rounds share one client. Any reply whose succeded field is not true stops the run with an
// exception.
Figures overHttps(const InProcessServer& server, const Company& c, long long voucher, int stores = kStores) {
    auto client = server.client();
    return timed(stores, [&](int r) {
        auto reply = post(*client, "/api/accvoucher/insertline?detailPageSize=20&detailPageNumber=-1",
                          lineBody(c, voucher, r), c.token);
        if (reply["succeded"] != true) throw std::runtime_error("insertline refused: " + reply.dump());
    });
}

long long emptyVoucher(InProcessServer& server, const Company& c) {
    soci::session sql(server.database->pool());
    Transaction tx(*server.database, sql, Mode::Write);
    TenantDb db(sql, c.tenantId);
    Voucher v;
    v.fiscalYearId = c.fiscalYearId;
    v.date = "2024-06-01T00:00:00.000";
    v.createdAt = v.date;
    insertVoucher(db, v);
    tx.commit();
    return v.id;
}

// kBatch lines onto a fresh voucher: in one insertlines request (the median
// of three vouchers), and in one insertline request each.
void batchBesideSingles(InProcessServer& server, const Company& c, const char* engine) {
    // As the client sends a batch: only the keys the server reads.
    json lines = json::array();
    // The batch body is built once and reused by all three rounds.
    for (int r = 0; r < kBatch; ++r) {
        lines.push_back({{"accountID", c.accountId},
                         {"lineDescription", "ردیف"},
                         {"debit", r % 2 ? 0 : 100},
                         {"credit", r % 2 ? 100 : 0}});
    }
    auto client = server.client();
    std::vector<double> ms;
    // Each round posts to a fresh empty voucher, created before its clock starts, so every batch
    // lands on the same empty state.
    for (int round = 0; round < 3; ++round) {
        const json body = {
            {"voucherID", emptyVoucher(server, c)}, {"fiscalYearID", c.fiscalYearId}, {"lines", lines}};
        const auto t0 = Clock::now();
        auto reply =
            post(*client, "/api/accvoucher/insertlines?detailPageSize=20&detailPageNumber=-1", body, c.token);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        if (reply["succeded"] != true) throw std::runtime_error("insertlines refused: " + reply.dump());
    }
    // After sorting the three times, ms[1] is their median, and front and back are the fastest and
    // slowest.
    std::sort(ms.begin(), ms.end());
    const auto t0 = Clock::now();
    // This figure starts before the voucher and the client are created, so both are part of the
    // time for the single requests.
    overHttps(server, c, emptyVoucher(server, c), kBatch);
    const double singles = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    std::printf(
        "%-11s %d lines: one insertlines request %.0f ms (%.0f to %.0f), %d insertline requests %.0f ms: "
        "%.1fx\n",
        engine, kBatch, ms[1], ms.front(), ms.back(), kBatch, singles, singles / ms[1]);
}

// $n placeholders suit libpq; forSqlite turns them into SQLite's numbered form.
const char* kBareInsert =
    "INSERT INTO accounting_voucher_lines (tenant_id, voucher_id, line_number, account_id, line_description, debit, "
    "credit) VALUES ($1, $2, $3, $4, 'ردیف', $5, $6)";

// Replaces every '$' with '?', so "$1" becomes "?1", which SQLite reads as parameter 1.
std::string forSqlite(std::string text) {
    for (auto at = text.find('$'); at != std::string::npos; at = text.find('$', at)) text[at] = '?';
    return text;
}

void check(int rc, sqlite3* db, int ok = SQLITE_OK) {
    if (rc != ok) throw std::runtime_error(std::string("SQLite: ") + sqlite3_errmsg(db));
}

// The same rows through SQLite's C library: WAL, synchronous FULL, one
// transaction per row.
Figures bareSqlite(const fs::path& file, const Company& c, long long voucher, long long after) {
    sqlite3* db = nullptr;
    check(sqlite3_open(file.c_str(), &db), db);
    check(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;",
                       nullptr, nullptr, nullptr),
          db);
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, forSqlite(kBareInsert).c_str(), -1, &st, nullptr), db);
    const auto out = timed(kStores, [&](int r) {
        // BEGIN IMMEDIATE takes the write lock at the start of the transaction, as a writer would.
        check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
        sqlite3_bind_int64(st, 1, c.tenantId);
        sqlite3_bind_int64(st, 2, voucher);
        sqlite3_bind_int64(st, 3, after + r + 1);
        sqlite3_bind_int64(st, 4, c.accountId);
        sqlite3_bind_int64(st, 5, r % 2 ? 0 : 100);
        sqlite3_bind_int64(st, 6, r % 2 ? 100 : 0);
        check(sqlite3_step(st), db, SQLITE_DONE);
        // Resetting lets the same prepared statement run again; every parameter is rebound in the
        // next round.
        sqlite3_reset(st);
        check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    });
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// The same rows through libpq: one transaction (one statement) per row.
Figures barePostgres(const std::string& uri, const Company& c, long long voucher, long long after) {
    PGconn* conn = PQconnectdb(uri.c_str());
    if (PQstatus(conn) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(conn));
    // The statement is prepared once. Each PQexecPrepared below runs outside any explicit
    // transaction, so each row commits on its own.
    PQclear(PQprepare(conn, "line", kBareInsert, 6, nullptr));
    const auto out = timed(kStores, [&](int r) {
        // All six parameters go as text, as PQexecPrepared is called with no lengths or formats.
        const auto t = std::to_string(c.tenantId), v = std::to_string(voucher),
                   n = std::to_string(after + r + 1), a = std::to_string(c.accountId),
                   d = std::to_string(r % 2 ? 0 : 100), k = std::to_string(r % 2 ? 100 : 0);
        const char* values[] = {t.c_str(), v.c_str(), n.c_str(), a.c_str(), d.c_str(), k.c_str()};
        PGresult* result = PQexecPrepared(conn, "line", 6, values, nullptr, nullptr, 0);
        const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
        PQclear(result);
        if (!ok) throw std::runtime_error(PQerrorMessage(conn));
    });
    PQfinish(conn);
    return out;
}

// For an even count this takes the upper of the two middle values: four values give index 2.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// What the audit trail costs a stored line: rounds of insertline with the
// trail kept and not, taken in turn on the same server, each on a voucher of
// 1,000 lines; the median of the rounds and their spread.
void trailCost(InProcessServer& server, const Company& c, bool postgres) {
    // In each round the trail is kept first and then not, each run on a new voucher of 1,000
    // lines, so both sides append at the same size. rates[1] and p99s[1] hold the runs with the
    // trail kept.
    constexpr int kRounds = 5;
    std::vector<double> rates[2], p99s[2];
    for (int round = 0; round < kRounds; ++round) {
        for (const bool kept : {true, false}) {
            server.settings.keepAuditTrail = kept;
            const long long voucher = voucherOf(server, c, kSizes[0], postgres);
            const auto f = overHttps(server, c, voucher);
            rates[kept].push_back(f.rate);
            p99s[kept].push_back(f.p99);
        }
    }
    // Puts the setting back to keeping the trail once the rounds are done.
    server.settings.keepAuditTrail = true;
    for (const bool kept : {false, true}) {
        const auto [low, high] = std::minmax_element(rates[kept].begin(), rates[kept].end());
        std::printf("%-11s %-10s %10.0f %7.0f-%-7.0f %9.2f\n", postgres ? "PostgreSQL" : "SQLite",
                    kept ? "trail" : "no trail", median(rates[kept]), *low, *high, median(p99s[kept]));
    }
    // Below 1 means keeping the trail lowers the rate.
    std::printf("%-11s rate with the trail / without: %.3f (the median of %d rounds each)\n\n",
                postgres ? "PostgreSQL" : "SQLite", median(rates[1]) / median(rates[0]), kRounds);
}

}  // namespace

// --batch: only the batch beside single requests. --trail: only the audit
// trail's cost.
int main(int argc, char** argv) {
    // Only the first argument is looked at; any other value runs the default tables.
    const bool batchOnly = argc > 1 && std::string(argv[1]) == "--batch";
    const bool trailOnly = argc > 1 && std::string(argv[1]) == "--trail";
    // Line buffering makes each row appear as soon as it is printed during long runs.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    initCrypto();
    char folder[] = "/tmp/kez_bench_voucher_lines_XXXXXX";
    if (!mkdtemp(folder)) return 1;
    const fs::path root = folder;
    PrivateCluster cluster;
    const auto pgUri = cluster.createDatabase();

    if (!trailOnly) {
        std::printf(
            "voucher lines stored one request at a time (insertline over HTTPS, appended, page size 20, the last page\n"
            "answered), %d lines timed on a voucher that already holds the given count; bare: the same rows through\n"
            "the engine's own library, one transaction per row, same durability\n\n",
            kStores);
        std::printf("%-11s %8s %10s %9s %9s %10s %9s %9s %9s\n", "engine", "lines", "rate/s", "median", "p99",
                    "bare rate", "bare med", "bare p99", "rate/bare");
    }
    // SQLite runs first, then PostgreSQL, each with its own folder, server and company.
    for (const bool postgres : {false, true}) {
        const auto dir = root / (postgres ? "pg" : "lite");
        fs::create_directories(dir);
        const auto target = postgres ? databaseTarget(pgUri) : databaseTarget((dir / "kez.db").string());
        InProcessServer server(target, dir);
        const auto c = company(server);
        if (trailOnly) {
            if (!postgres) {
                // The trail table's header is printed once, before the SQLite rows.
                std::printf(
                    "\nthe audit trail's cost: %d insertline requests a round on a voucher of %lld lines\n",
                    kStores, kSizes[0]);
                std::printf("%-11s %-10s %10s %15s %9s\n", "engine", "", "rate/s", "spread", "p99");
            }
            trailCost(server, c, postgres);
            continue;
        }
        std::vector<Figures> https;
        for (const long long size : kSizes) {
            if (batchOnly) break;
            // Two vouchers of equal size, so the served and the bare runs each append to their own
            // voucher from the same starting count.
            const long long served = voucherOf(server, c, size, postgres);
            const long long bare = voucherOf(server, c, size, postgres);
            if (postgres) {
                soci::session sql(server.database->pool());
                // ANALYZE refreshes PostgreSQL's planner statistics after the bulk insert of
                // lines.
                sql << "ANALYZE";
            }
            const auto h = overHttps(server, c, served);
            const auto b =
                postgres ? barePostgres(pgUri, c, bare, size) : bareSqlite(dir / "kez.db", c, bare, size);
            https.push_back(h);
            std::printf("%-11s %8lld %10.0f %9.2f %9.2f %10.0f %9.2f %9.2f %9.2f\n",
                        postgres ? "PostgreSQL" : "SQLite", size, h.rate, h.median, h.p99, b.rate, b.median,
                        b.p99, b.rate > 0 ? h.rate / b.rate : 0);
        }
        if (!batchOnly) {
            // https[0] and https[1] are the runs at 1,000 and 99,000 lines, so this ratio shows
            // how tail latency grows with the voucher's size.
            std::printf("%-11s p99 at %lld lines / p99 at %lld lines: %.2f\n",
                        postgres ? "PostgreSQL" : "SQLite", kSizes[1], kSizes[0],
                        https[0].p99 > 0 ? https[1].p99 / https[0].p99 : 0);
        }
        // Runs in the default mode and with --batch, but not with --trail.
        batchBesideSingles(server, c, postgres ? "PostgreSQL" : "SQLite");
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return 0;
}
