// The kez_server program itself: its command line, the lines it prints for
// the scripts that start it, the demo, and durability when it is killed.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <fstream>
#include <poll.h>
#include <soci/sqlite3/soci-sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support.h"

namespace kez::test {
namespace {

namespace fs = std::filesystem;

class Child {
 public:
  explicit Child(const std::vector<std::string>& args) {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      const int devnull = open("/dev/null", O_WRONLY);
      dup2(devnull, STDERR_FILENO);
      close(out[0]);
      close(out[1]);
      std::vector<char*> argv;
      std::string program = KEZ_SERVER_BINARY;
      argv.push_back(program.data());
      std::vector<std::string> copy = args;
      for (auto& a : copy) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    close(out[1]);
    fd_ = out[0];
  }
  ~Child() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
  }

  // The next line on stdout, or "" after the timeout or at the end.
  std::string readLine(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
        auto line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return line;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0) return {};
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) return {};
      char chunk[512];
      const auto n = read(fd_, chunk, sizeof chunk);
      if (n <= 0) return {};
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  void signal(int sig) { ::kill(pid_, sig); }
  int wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    reaped_ = true;
    return status;
  }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  bool reaped_ = false;
  std::string buffer_;
};

std::string after(const std::string& line, const std::string& prefix) {
  return line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : std::string();
}

int portOf(const std::string& listening) {
  const auto colon = listening.rfind(':');
  return std::stoi(listening.substr(colon + 1));
}

void writeCheapSettings(const fs::path& dir) {
  fs::create_directories(dir);
  std::ofstream(dir / "settings.json") << R"({"argon2OpsLimit": 1, "argon2MemLimitBytes": 8192})";
}

// The arguments that start a server on `dir`, with its database on the back
// end under test (the same database for every call with the same `database`).
std::vector<std::string> serverArgs(const fs::path& dir, const std::string& database, std::vector<std::string> more = {}) {
  std::vector<std::string> args = {"--data", dir.string(), "--listen", "127.0.0.1:0"};
  if (!database.empty()) {
    args.push_back("--database");
    args.push_back(database);
  }
  for (auto& a : more) args.push_back(std::move(a));
  return args;
}

std::string databaseFor(const fs::path& dir) {
  const auto target = freshDatabase(dir);
  return target.backend == server::Backend::Postgresql ? target.uri : std::string();
}

int runToEnd(const std::vector<std::string>& args, std::string* out = nullptr) {
  Child child(args);
  std::string text;
  for (std::string line; !(line = child.readLine(std::chrono::seconds(5))).empty();) text += line + "\n";
  if (out) *out = text;
  const int status = child.wait();
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Process, HelpVersionAndBadArguments) {
  std::string out;
  EXPECT_EQ(runToEnd({"--version"}, &out), 0);
  EXPECT_EQ(out, "kez_server 1.0.0+1\n");
  EXPECT_EQ(runToEnd({"--help"}, &out), 0);
  EXPECT_NE(out.find("--listen HOST:PORT"), std::string::npos);
  EXPECT_EQ(runToEnd({"--frobnicate"}), 2);
  EXPECT_EQ(runToEnd({"--listen", "nowhere"}), 2);
  EXPECT_EQ(runToEnd({"--data"}), 2);
}

TEST(Process, DemoPrintsTheLinesAndAFreshPasswordOnEveryStart) {
  TempDir dir;
  writeCheapSettings(dir.path());
  const auto database = databaseFor(dir.path());
  std::string user, firstPassword;
  int firstPort = 0;
  {
    Child server(serverArgs(dir.path(), database, {"--demo"}));
    const auto ca = after(server.readLine(), "ca: ");
    EXPECT_EQ(ca, (dir.path() / "tls" / "ca.crt").string());
    user = after(server.readLine(), "user: ");
    firstPassword = after(server.readLine(), "password: ");
    const auto listening = after(server.readLine(), "listening: ");
    ASSERT_EQ(listening.rfind("https://127.0.0.1:", 0), 0u) << listening;
    firstPort = portOf(listening);
    ASSERT_FALSE(user.empty());
    ASSERT_GE(firstPassword.size(), 12u);

    HttpsClient http(firstPort, ca);
    auto login = http.post("/api/auth/login", json{{"username", user}, {"password", firstPassword}});
    ASSERT_EQ(login.body["success"], true) << login.text;
    auto pos = http.get("/api/auth/pos", login.body["accessToken"].get<std::string>());
    const auto& years = pos.body["list"][0]["department"]["person"]["tenant"]["accountingFiscalYears"];
    ASSERT_EQ(years.size(), 1u) << pos.text;
    EXPECT_TRUE(schemaErrors(years[0], "AccountingFiscalYear").empty());
    server.signal(SIGTERM);
    const int status = server.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  Child server(serverArgs(dir.path(), database, {"--demo"}));
  const auto ca = after(server.readLine(), "ca: ");
  EXPECT_EQ(after(server.readLine(), "user: "), user);
  const auto secondPassword = after(server.readLine(), "password: ");
  EXPECT_NE(secondPassword, firstPassword);
  HttpsClient http(portOf(server.readLine()), ca);
  EXPECT_EQ(http.post("/api/auth/login", json{{"username", user}, {"password", firstPassword}}).body["success"], false);
  auto login = http.post("/api/auth/login", json{{"username", user}, {"password", secondPassword}});
  ASSERT_EQ(login.body["success"], true);
  // Created once: still one company and one fiscal year.
  auto pos = http.get("/api/auth/pos", login.body["accessToken"].get<std::string>());
  EXPECT_EQ(pos.body["list"].size(), 1u);
  EXPECT_EQ(pos.body["list"][0]["department"]["person"]["tenant"]["accountingFiscalYears"].size(), 1u);
}

TEST(Process, AcknowledgedSignUpsSurviveKillDuringABurst) {
  // The durability of SQLite's file; PostgreSQL's is its own.
  if (onPostgresql()) GTEST_SKIP() << "SQLite only";
  TempDir dir;
  writeCheapSettings(dir.path());
  std::vector<std::string> acknowledged;
  std::mutex mutex;
  {
    Child server({"--data", dir.path().string(), "--listen", "127.0.0.1:0"});
    const auto ca = after(server.readLine(), "ca: ");
    const int port = portOf(server.readLine());
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w) {
      writers.emplace_back([&, w] {
        HttpsClient http(port, ca);
        for (int i = 0; !stop; ++i) {
          const auto name = "user-" + std::to_string(w) + "-" + std::to_string(i);
          auto reply = http.post("/api/auth/signup", json{{"firstName", "a"}, {"lastName", "b"},
                                                          {"phoneNumber", "1"}, {"sexuality", true},
                                                          {"username", name}, {"password", "p"}});
          if (reply.status == 0) break;  // the server is gone
          if (reply.status == 200 && reply.body.value("success", false)) {
            std::lock_guard lock(mutex);
            acknowledged.push_back(name);
          }
        }
      });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    server.signal(SIGKILL);
    server.wait();
    stop = true;
    for (auto& t : writers) t.join();
  }
  ASSERT_GT(acknowledged.size(), 10u);

  Child server({"--data", dir.path().string(), "--listen", "127.0.0.1:0"});
  const auto ca = after(server.readLine(), "ca: ");
  ASSERT_FALSE(after(server.readLine(), "listening: ").empty());

  soci::session sql(soci::sqlite3, "db=" + (dir.path() / "kez.db").string());
  std::string integrity;
  sql << "PRAGMA integrity_check", soci::into(integrity);
  EXPECT_EQ(integrity, "ok");
  int missing = 0;
  for (const auto& name : acknowledged) {
    int found = 0;
    sql << "SELECT COUNT(*) FROM users u JOIN persons p ON p.code = u.person_code WHERE u.username = :u",
        soci::into(found), soci::use(name);
    missing += found == 1 ? 0 : 1;
  }
  EXPECT_EQ(missing, 0) << "of " << acknowledged.size();
}

TEST(Process, TwoServersOnOneDatabaseShareTheSessions) {
  TempDir first, second;
  writeCheapSettings(first.path());
  writeCheapSettings(second.path());
  // One database: PostgreSQL, or for SQLite the first server's file.
  auto database = databaseFor(first.path());
  Child a(serverArgs(first.path(), database));
  const auto caA = after(a.readLine(), "ca: ");
  HttpsClient httpA(portOf(a.readLine()), caA);
  std::vector<std::string> argsB = serverArgs(second.path(), database);
  if (database.empty()) {
    // SQLite: the second server reads the first one's file through a link.
    std::filesystem::create_symlink(first.path() / "kez.db", second.path() / "kez.db");
  }
  Child b(argsB);
  const auto caB = after(b.readLine(), "ca: ");
  HttpsClient httpB(portOf(b.readLine()), caB);

  auto signup = httpA.post("/api/auth/signup", json{{"firstName", "a"}, {"lastName", "b"}, {"phoneNumber", "1"},
                                                    {"sexuality", true}, {"username", "shared"}, {"password", "pw"}});
  ASSERT_EQ(signup.body["success"], true) << signup.text;
  // The tenant is registered on the other server with the first one's token.
  auto tenant = httpB.post("/api/auth/tenant", json{{"representatorCode", signup.body["personCode"]},
                                                    {"registrationToken", signup.body["registrationToken"]},
                                                    {"representorIsOwner", false}, {"title", "t"}, {"name", "n"},
                                                    {"phoneNumber", "1"}, {"personType", true}, {"sexuality", true}});
  ASSERT_EQ(tenant.body["success"], true) << tenant.text;
  auto login = httpA.post("/api/auth/login", json{{"username", "shared"}, {"password", "pw"}});
  ASSERT_EQ(login.body["success"], true) << login.text;
  EXPECT_EQ(httpB.get("/api/auth/me", login.body["accessToken"].get<std::string>()).status, 200);
  auto renewed = httpB.post("/api/auth/refresh", json{{"refreshToken", login.body["refreshToken"]}});
  ASSERT_EQ(renewed.status, 200) << renewed.text;
  const auto access = renewed.body["accessToken"].get<std::string>();
  EXPECT_EQ(httpA.get("/api/auth/me", access).status, 200);
  EXPECT_EQ(httpA.get("/api/auth/me", login.body["accessToken"].get<std::string>()).status, 401);
  // Reuse seen by one server ends the session on both.
  EXPECT_EQ(httpA.post("/api/auth/refresh", json{{"refreshToken", login.body["refreshToken"]}}).status, 401);
  EXPECT_EQ(httpB.get("/api/auth/me", access).status, 401);
}

TEST(Process, AnExistingDataFolderKeepsItsModeAndANewOneIsTheOwnersOnly) {
  TempDir dir;
  const auto existing = dir.path() / "existing";
  std::filesystem::create_directories(existing);
  writeCheapSettings(existing);
  std::filesystem::permissions(existing, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                             std::filesystem::perms::group_exec,
                               std::filesystem::perm_options::replace);
  const auto fresh = dir.path() / "fresh" / "data";
  for (const auto& folder : {existing, fresh}) {
    Child server(serverArgs(folder, databaseFor(folder)));
    ASSERT_FALSE(after(server.readLine(), "ca: ").empty());
    ASSERT_FALSE(after(server.readLine(), "listening: ").empty());
  }
  using std::filesystem::perms;
  EXPECT_EQ(std::filesystem::status(existing).permissions() & perms::all,
            perms::owner_all | perms::group_read | perms::group_exec);
  EXPECT_EQ(std::filesystem::status(fresh).permissions() & perms::all, perms::owner_all);
  EXPECT_EQ(std::filesystem::status(fresh / "tls").permissions() & perms::all, perms::owner_all);
}

}  // namespace
}  // namespace kez::test
