// kez_server throughput: sign-ins per second and an authenticated read
// (GET /api/auth/me) per second, with 1 and 8 concurrent clients, on SQLite
// and on PostgreSQL side by side. The server runs in this process with its
// production settings (argon2id INTERACTIVE: a sign-in is meant to cost), over
// real HTTPS on loopback; PostgreSQL is a private cluster started here
// (fsync off, as a scratch cluster: the figures compare engines, not disks).

#include <httplib.h>
#include <soci/postgresql/soci-postgresql.h>
#include <sqlite3.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "bench_server_support.h"
#include "crypto.h"
#include "private_cluster.h"

namespace {

namespace fs = std::filesystem;
using namespace kez::server;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Each call to rate() keeps its clients busy for this long, and the header line prints it as the
// measuring window.
constexpr auto kDuration = std::chrono::seconds(3);
// Sets how many accounts measure() signs up, named bench0 upward; client thread t always uses
// account t, so no round may run more clients than this.
constexpr int kUsers = 8;

// Returns the text after the first ':' on the first line that starts with prefix, with leading
// blanks and tabs dropped. A line "MemTotal:   16000000 kB" gives "16000000 kB". It returns "?"
// when the file cannot be read or no line matches.
std::string firstLine(const std::string& file, const std::string& prefix) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(prefix, 0) == 0) {
            auto value = line.substr(line.find(':') + 1);
            return value.substr(value.find_first_not_of(" \t"));
        }
    }
    return "?";
}

void printMachine(const std::string& postgresVersion) {
    utsname u{};
    uname(&u);
    std::printf("machine: %s, %ld cores, %s RAM, Linux %s\n",
                firstLine("/proc/cpuinfo", "model name").c_str(), sysconf(_SC_NPROCESSORS_ONLN),
                firstLine("/proc/meminfo", "MemTotal").c_str(), u.release);
    std::printf("SQLite %s (WAL, synchronous FULL); PostgreSQL %s (private cluster, fsync off)\n",
                sqlite3_libversion(), postgresVersion.c_str());
    std::printf("each figure: requests completed in %lld s over HTTPS on loopback, production argon2id\n\n",
                static_cast<long long>(kDuration.count()));
}

using Server = kez::bench::InProcessServer;

// Runs `clients` threads doing `step` until the time is up; returns requests per second.
double rate(int clients, const std::function<bool(httplib::SSLClient&, int)>& step, const Server& server) {
    // done sums the successful steps of all threads. A failing step stops only its own thread and
    // sets failed, while the other threads keep counting.
    std::atomic<long long> done{0};
    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    // The deadline is fixed once for all threads. The clock runs from began until every thread has
    // joined, so requests still in flight at the deadline count in both done and the time. For
    // example, 120 requests over 3.05 s give 39.3 per second.
    const auto end = Clock::now() + kDuration;
    const auto began = Clock::now();
    for (int t = 0; t < clients; ++t) {
        // t is copied into each thread. The rest is captured by reference, which holds because
        // every thread is joined before rate returns.
        threads.emplace_back([&, t] {
            // Each thread has its own keep-alive client, so threads never share a connection.
            auto c = server.client();
            while (Clock::now() < end) {
                if (!step(*c, t)) {
                    failed = true;
                    return;
                }
                ++done;
            }
        });
    }
    for (auto& t : threads) t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
    if (failed) std::printf("  (some requests failed)\n");
    return static_cast<double>(done) / seconds;
}

struct Figures {
    double signIn1, signIn8, read1, read8;
};

// Signs up and logs in every account before any timing, keeping one access token per account for
// the read rounds. It then runs four timed rounds one after another on the same server.
Figures measure(const Server& server) {
    std::vector<std::string> tokens;
    for (int u = 0; u < kUsers; ++u) {
        auto c = server.client();
        const auto name = "bench" + std::to_string(u);
        c->Post("/api/auth/signup",
                json{{"firstName", "a"},
                     {"lastName", "b"},
                     {"phoneNumber", "1"},
                     {"sexuality", true},
                     {"username", name},
                     {"password", "bench-password"}}
                    .dump(),
                "application/json");
        auto login =
            c->Post("/api/auth/login", json{{"username", name}, {"password", "bench-password"}}.dump(),
                    "application/json");
        tokens.push_back(json::parse(login->body)["accessToken"].get<std::string>());
    }
    // A sign-in counts only on status 200 with the exact compact text "success":true in the body.
    auto signIn = [](httplib::SSLClient& c, int t) {
        auto r =
            c.Post("/api/auth/login",
                   json{{"username", "bench" + std::to_string(t)}, {"password", "bench-password"}}.dump(),
                   "application/json");
        return r && r->status == 200 && r->body.find("\"success\":true") != std::string::npos;
    };
    // tokens[t] is the token that signed in account t, so each read thread presents its own bearer
    // token.
    auto read = [&tokens](httplib::SSLClient& c, int t) {
        auto r = c.Get("/api/auth/me",
                       httplib::Headers{{"Authorization", "Bearer " + tokens[static_cast<std::size_t>(t)]}});
        return r && r->status == 200;
    };
    Figures f{};
    f.signIn1 = rate(1, signIn, server);
    f.signIn8 = rate(8, signIn, server);
    f.read1 = rate(1, read, server);
    f.read8 = rate(8, read, server);
    return f;
}

}  // namespace

int main() {
    initCrypto();
    // mkdtemp replaces the XXXXXX in place, so afterwards pattern holds the created folder's path.
    char pattern[] = "/tmp/kez_bench_XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const fs::path root = pattern;

    PrivateCluster cluster;
    const auto pgUri = cluster.createDatabase();
    std::string pgVersion = "?";
    {
        soci::session sql(soci::postgresql, pgUri);
        sql << "SELECT current_setting('server_version')", soci::into(pgVersion);
    }
    printMachine(pgVersion);

    Figures lite{}, pg{};
    {
        Server server(databaseTarget((root / "lite" / "kez.db").string()), root / "lite");
        lite = measure(server);
    }
    {
        Server server(databaseTarget(pgUri), root / "pg");
        pg = measure(server);
    }
    std::printf("%-34s %12s %12s %8s\n", "requests per second", "SQLite", "PostgreSQL", "PG/SQLite");
    auto row = [](const char* name, double a, double b) {
        // The last column is PostgreSQL over SQLite, and 0 when SQLite measured nothing. For
        // example, 40 and 30 per second give 0.75.
        std::printf("%-34s %12.1f %12.1f %8.2f\n", name, a, b, a > 0 ? b / a : 0.0);
    };
    row("sign-in, 1 client", lite.signIn1, pg.signIn1);
    row("sign-in, 8 clients", lite.signIn8, pg.signIn8);
    row("GET /api/auth/me, 1 client", lite.read1, pg.read1);
    row("GET /api/auth/me, 8 clients", lite.read8, pg.read8);
    // This remove_all overload reports errors through the error_code instead of throwing.
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return 0;
}
