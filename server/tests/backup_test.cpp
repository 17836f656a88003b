// Backups and restores of the whole database on the engine under test: a
// backup taken under load, files that must be refused, schema versions, the
// data folder's lock, the schedule, and the commands killed part way.

#include "backup.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <soci/soci.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "data_folder_lock.h"
#include "migrations.h"
#include "server_process.h"
#include "support.h"

namespace kez::test {
namespace {

namespace fs = std::filesystem;
using server::BackupError;

// Opens its own Database on the target with two threads and reads every group name. A multiset
// keeps duplicates, so a row restored twice would show up in count().
std::multiset<std::string> groupNames(const server::DatabaseTarget& target) {
  server::Settings settings;
  settings.threads = 2;
  server::Database db(target, settings);
  soci::session sql(db.pool());
  soci::rowset<std::string> rows = (sql.prepare << "SELECT account_group_name FROM accounting_code_groups");
  return {rows.begin(), rows.end()};
}

// The insert body for /api/accountgroup/insert. tenantID ties the group to the caller's tenant.
json group(const std::string& name, long long tenant) {
  return {{"code", 0},        {"tenantID", tenant}, {"accountGroupName", name},
          {"entityType", 12}, {"description", ""},  {"accountingCodes", nullptr}};
}

// Adds `count` account groups to the tenant in one statement; their
// descriptions make the database big enough for a backup to take a while.
void addGroups(server::Database& db, long long tenant, int count, const std::string& prefix) {
  soci::session sql(db.pool());
  // Each engine builds the rows in SQL. Names run from the prefix plus 1 up to the prefix plus
  // count, for example "g1" to "g300". SQLite fills each description with 120 hex characters from
  // 60 random bytes; PostgreSQL joins three md5 strings for 96 characters.
  if (db.backend() == server::Backend::Sqlite) {
    sql << "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < :count) "
           "INSERT INTO accounting_code_groups (tenant_id, account_group_name, entity_type, description) "
           "SELECT :tenant, :prefix || i, 12, hex(randomblob(60)) FROM n",
        soci::use(count, "count"), soci::use(tenant, "tenant"), soci::use(prefix, "prefix");
  } else {
    sql << "INSERT INTO accounting_code_groups (tenant_id, account_group_name, entity_type, description) "
           "SELECT :tenant, :prefix || i, 12, md5(random()::text) || md5(random()::text) || md5(random()::text) "
           "FROM generate_series(1, :count) i",
        soci::use(tenant, "tenant"), soci::use(prefix, "prefix"), soci::use(count, "count");
  }
}

void writeBytes(const fs::path& file, const std::string& bytes) {
  // trunc makes each write replace the file whole, so one path can be reused across cases.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

std::vector<fs::path> filesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path().filename());
  // Sorted so that comparisons don't depend on the order the directory lists its entries.
  std::sort(files.begin(), files.end());
  return files;
}

// A restore target of its own, empty.
struct Elsewhere {
  TempDir dir;
  // Members are built in declaration order, so dir exists before freshDatabase uses its path.
  server::DatabaseTarget target = freshDatabase(dir.path());
};

TEST(Backup, TakenWhileEightClientsWriteItHoldsEveryWriteAcknowledgedBeforeIt) {
  TestServer server;
  const auto owner = server.registerAccount("owner", "pw");
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::vector<std::string> acknowledged;
  std::vector<std::thread> writers;
  for (int w = 0; w < 8; ++w) {
    // Each writer has its own client. Names such as "w3-17" are unique per writer and per attempt.
    writers.emplace_back([&, w] {
      auto http = server.client();
      for (int n = 0; !stop; ++n) {
        const std::string name = "w" + std::to_string(w) + "-" + std::to_string(n);
        const auto r = http.post("/api/accountgroup/insert", group(name, owner.tenantId), owner.accessToken);
        // A name is recorded only if the server answered 200 and the body's succeded flag is true.
        // Failed inserts are left out.
        if (r.status == 200 && r.body.value("succeded", false)) {
          std::lock_guard lock(mutex);
          acknowledged.push_back(name);
        }
      }
    });
  }
  // Waits for 40 acknowledged writes so the backup starts while the writers are still busy.
  const auto enough = [&] {
    std::lock_guard lock(mutex);
    return acknowledged.size() >= 40;
  };
  while (!enough()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Every name in this snapshot was acknowledged before the backup began, so the backup must hold
  // each one.
  std::vector<std::string> before;
  {
    std::lock_guard lock(mutex);
    before = acknowledged;
  }
  TempDir out;
  const auto file = out.path() / "under-load.kezbak";
  const auto header = server::backupDatabase(server.target(), file, std::nullopt);
  // The writers keep going for the whole backup and stop only after it returns.
  stop = true;
  for (auto& t : writers) t.join();
  EXPECT_EQ(header.schemaVersion, server::knownSchemaVersion(server.target().backend));
  // Only the finished file remains in the output folder, with no temporary files beside it.
  EXPECT_EQ(filesIn(out.path()), std::vector<fs::path>{"under-load.kezbak"});

  Elsewhere restored;
  const auto outcome =
      server::restoreDatabase(restored.target, server.settings(), restored.dir.path(), file, std::nullopt);
  EXPECT_EQ(outcome.schemaVersion, header.schemaVersion);
  const auto names = groupNames(restored.target);
  // Each write acknowledged before the backup appears exactly once after the restore.
  for (const auto& name : before) EXPECT_EQ(names.count(name), 1u) << name;
  // After the writers stop, the restored copy holds no more rows than the live database.
  EXPECT_LT(names.size(), groupNames(server.target()).size() + 1);
}

class BackupFile : public ::testing::Test {
 protected:
  // server is declared before owner, so it exists when registerAccount runs. Each test starts with
  // 300 groups and an unencrypted backup of them at plain.
  BackupFile() : owner(server.registerAccount("owner", "pw")) {
    addGroups(server.database(), owner.tenantId, 300, "g");
    server::backupDatabase(server.target(), plain, std::nullopt);
  }

  // Restoring `file` over the server's own database is refused and changes
  // nothing there.
  void expectRefused(const fs::path& file, const std::optional<std::string>& passphrase, const std::string& why) {
    // Snapshots the group names and the data folder's files, so the test can show that a refused
    // restore left both as they were.
    const auto namesBefore = groupNames(server.target());
    auto filesBefore = filesIn(server.dataDir());
    try {
      server::restoreDatabase(server.target(), server.settings(), server.dataDir(), file, passphrase);
      // Reaching this line means the restore returned, which counts as a failure.
      ADD_FAILURE() << "restored: " << why;
    } catch (const BackupError& e) {
      // The message must contain why. An empty why matches any BackupError.
      EXPECT_NE(std::string(e.what()).find(why), std::string::npos) << e.what();
    }
    EXPECT_EQ(groupNames(server.target()), namesBefore);
    auto filesAfter = filesIn(server.dataDir());
    // The lock file is made by the first restore.
    std::erase(filesBefore, fs::path("kez_server.lock"));
    std::erase(filesAfter, fs::path("kez_server.lock"));
    EXPECT_EQ(filesAfter, filesBefore);
  }

  TestServer server;
  TestServer::Account owner;
  TempDir out;
  fs::path plain = out.path() / "plain.kezbak";
};

TEST_F(BackupFile, ATornOrChangedFileIsRefusedAndNothingChanges) {
  const std::string bytes = slurp(plain);
  ASSERT_GT(bytes.size(), 200u);
  // Searching from offset 10 finds the first newline after the start, taken as the end of the
  // header line.
  const auto headerEnd = bytes.find('\n', 10);
  struct Damage {
    std::string name;
    std::string bytes;
    std::string why;
  };
  std::string changedByte = bytes;
  // Flips the lowest bit of the middle byte. Its why is empty, so any refusal message is accepted.
  changedByte[bytes.size() / 2] ^= 0x01;
  std::string changedHeader = bytes;
  // Changes the first character of the createdAt value to "1" and leaves every other byte as it
  // was.
  changedHeader.replace(changedHeader.find("\"createdAt\":\"") + 13, 1, "1");
  const std::vector<Damage> damages = {
      {"cut in half", bytes.substr(0, bytes.size() / 2), "cut short"},
      {"without its hash", bytes.substr(0, bytes.size() - 32), "cut short"},
      {"one byte changed", changedByte, ""},
      {"its header changed", changedHeader, "changed"},
      {"bytes after its end", bytes + "x", "damaged"},
      {"not a backup", "SQLite format 3", "not a kez_server backup"},
      {"header without its end", bytes.substr(0, headerEnd), "cut short"},
  };
  for (const auto& d : damages) {
    SCOPED_TRACE(d.name);
    const auto file = out.path() / "damaged.kezbak";
    writeBytes(file, d.bytes);
    expectRefused(file, std::nullopt, d.why);
  }
}

TEST_F(BackupFile, ASealedBackupOpensWithItsPassphraseOnly) {
  const auto sealed = out.path() / "sealed.kezbak";
  const auto header = server::backupDatabase(server.target(), sealed, std::string("correct horse"));
  EXPECT_TRUE(header.encrypted);
  EXPECT_TRUE(server::readBackupHeader(sealed).encrypted);
  // Neither the names nor the database's own header show through.
  const std::string bytes = slurp(sealed);
  // "g150" is one of the fixture's group names. It must not show up anywhere in the encrypted
  // bytes.
  EXPECT_EQ(bytes.find("g150"), std::string::npos);

  // A missing passphrase and a wrong one are both refused with a message about the passphrase.
  expectRefused(sealed, std::nullopt, "passphrase");
  expectRefused(sealed, std::string("wrong horse"), "passphrase");
  std::string changed = bytes;
  // With the right passphrase, one flipped bit 100 bytes before the end is still refused.
  changed[bytes.size() - 100] ^= 0x40;
  writeBytes(out.path() / "changed.kezbak", changed);
  expectRefused(out.path() / "changed.kezbak", std::string("correct horse"), "");

  Elsewhere restored;
  server::restoreDatabase(restored.target, server.settings(), restored.dir.path(), sealed,
                          std::string("correct horse"));
  // The restored copy holds exactly the same names, duplicates included.
  EXPECT_EQ(groupNames(restored.target), groupNames(server.target()));
}

TEST_F(BackupFile, ABackupOfTheOtherEngineOrOfANewerSchemaIsRefused) {
  const bool sqlite = server.target().backend == server::Backend::Sqlite;
  const int known = server::knownSchemaVersion(server.target().backend);
  struct Case {
    std::string engine;
    int schema;
    std::string why;
  };
  // The first case is the other engine at the current schema; the second is this engine one schema
  // version ahead.
  for (const auto& c : std::vector<Case>{{sqlite ? "postgresql" : "sqlite", known, "database; this server keeps"},
                                         {sqlite ? "sqlite" : "postgresql", known + 1, "newer kez_server"}}) {
    SCOPED_TRACE(c.engine + " " + std::to_string(c.schema));
    const auto file = out.path() / "other.kezbak";
    {
      // Wraps the plain backup's bytes under a header made up by hand. The scope ends the writer
      // before the restore reads the file.
      server::BackupWriter writer(file, server::BackupHeader{.engine = c.engine, .schemaVersion = c.schema},
                                  std::nullopt);
      const std::string payload = slurp(plain);
      writer.write(payload.data(), payload.size());
      writer.finish();
    }
    expectRefused(file, std::nullopt, c.why);
  }
}

TEST_F(BackupFile, ARestoreWaitsUntilNoServerRunsOnTheDataFolder) {
  // Holds a shared lock the way a running server does.
  auto running = server::DataFolderLock::tryTake(server.dataDir(), server::DataFolderLock::Kind::shared);
  ASSERT_TRUE(running);
  // A second server shares the folder; a restore does not.
  EXPECT_TRUE(server::DataFolderLock::tryTake(server.dataDir(), server::DataFolderLock::Kind::shared));
  expectRefused(plain, std::nullopt, "a server is running");
  // Once the lock is released the restore goes through. Into an empty target, nothing earlier is
  // kept as previous.
  running.reset();
  Elsewhere restored;
  const auto outcome =
      server::restoreDatabase(restored.target, server.settings(), restored.dir.path(), plain, std::nullopt);
  EXPECT_TRUE(outcome.previous.empty());
  EXPECT_EQ(groupNames(restored.target), groupNames(server.target()));
}

// A database at an older schema: its migrations up to `version` applied by hand.
server::DatabaseTarget olderDatabase(const fs::path& dir, int version) {
  const auto target = freshDatabase(dir);
  std::string script;
  // PostgreSQL records applied migrations in a table, which the script must create first. SQLite
  // uses user_version.
  if (target.backend == server::Backend::Postgresql)
    script = "CREATE TABLE kez_schema_version (number INTEGER PRIMARY KEY);";
  for (const auto& m : server::migrations(target.backend)) {
    // The loop stops at the first migration above version, which assumes migrations() lists them
    // in ascending order.
    if (m.number > version) break;
    script += m.sql;
    // Each migration's SQL ends with ";", followed by the step that records its number.
    script += target.backend == server::Backend::Sqlite
                  ? ";PRAGMA user_version = " + std::to_string(m.number) + ";"
                  : ";INSERT INTO kez_schema_version (number) VALUES (" + std::to_string(m.number) + ");";
  }
  if (target.backend == server::Backend::Sqlite) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(target.file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, script.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
  } else {
    PGconn* db = PQconnectdb(target.uri.c_str());
    PGresult* result = PQexec(db, script.c_str());
    EXPECT_EQ(PQresultStatus(result), PGRES_COMMAND_OK) << PQresultErrorMessage(result);
    PQclear(result);
    PQfinish(db);
  }
  return target;
}

TEST(Backup, AnOlderBackupIsRestoredAndBroughtUpToThisSchema) {
  TempDir dir;
  const auto older = olderDatabase(dir.path(), 3);
  TempDir out;
  const auto file = out.path() / "older.kezbak";
  // The header records the schema version of the database it was taken from, here 3.
  EXPECT_EQ(server::backupDatabase(older, file, std::nullopt).schemaVersion, 3);

  Elsewhere restored;
  server::Settings settings;
  settings.threads = 2;
  const auto outcome = server::restoreDatabase(restored.target, settings, restored.dir.path(), file, std::nullopt);
  EXPECT_EQ(outcome.header.schemaVersion, 3);
  // The restore migrates the data up to this server's schema. The header still reports 3.
  EXPECT_EQ(outcome.schemaVersion, server::knownSchemaVersion(restored.target.backend));
  // The older database never held any tenant data, so no groups come back.
  EXPECT_TRUE(groupNames(restored.target).empty());
}

TEST(Backup, TheScheduleKeepsTheNewestBackups) {
  // With backupKeep at 2 only the newest two of the four backups remain. The sorted listing
  // matching taken[2] then taken[3] shows that later backup names sort after earlier ones.
  TestServer server({}, [](server::Settings& s) { s.backupKeep = 2; });
  std::vector<fs::path> taken;
  for (int i = 0; i < 4; ++i)
    taken.push_back(server::takeScheduledBackup(server.target(), server.settings(), server.dataDir()));
  EXPECT_EQ(filesIn(server.dataDir() / "backups"), (std::vector<fs::path>{taken[2].filename(), taken[3].filename()}));
  for (const auto& file : {taken[2], taken[3]}) {
    // Each kept file reads to its end without error. The callback throws the payload away.
    EXPECT_NO_THROW(server::readBackup(file, std::nullopt, [](const char*, std::size_t) {})) << file;
  }

  // The server's own schedule, every second.
  server::Settings every = server.settings();
  every.backupInterval = std::chrono::seconds(1);
  every.backupKeep = 3;
  TempDir other;
  std::vector<std::string> log;
  std::mutex mutex;
  {
    // Runs every second with backupKeep at 3. The block destroys the schedule before the checks
    // below.
    server::BackupSchedule schedule(server.target(), every, other.path(), [&](const std::string& line) {
      std::lock_guard lock(mutex);
      log.push_back(line);
    });
    // Polls for up to 100 × 100 ms = 10 s until four log lines have come in.
    for (int i = 0; i < 100; ++i) {
      {
        std::lock_guard lock(mutex);
        if (log.size() >= 4) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  ASSERT_GE(log.size(), 4u);
  // rfind(..., 0) == 0 is a prefix test, so every line must begin with "backup: ".
  for (const auto& line : log) EXPECT_EQ(line.rfind("backup: ", 0), 0u) << line;
  // At least four backups ran, but only three files remain.
  EXPECT_EQ(filesIn(other.path() / "backups").size(), 3u);
}

// The commands themselves, killed at random moments: the database is always
// whole, either as it was or as the backup holds it.
TEST(Backup, TheCommandsKilledPartWayLeaveTheDataUsable) {
  TempDir dir;
  const auto target = freshDatabase(dir.path());
  // A PostgreSQL target also needs its URI passed on the command line.
  std::vector<std::string> where = {"--data", dir.path().string()};
  if (target.backend == server::Backend::Postgresql) {
    where.push_back("--database");
    where.push_back(target.uri);
  }
  // For example {"backup", "--to", file, "--data", dir} plus the database URI on PostgreSQL.
  auto command = [&](const std::string& verb, const std::string& flag, const fs::path& file) {
    std::vector<std::string> args = {verb, flag, file.string()};
    args.insert(args.end(), where.begin(), where.end());
    return args;
  };
  long long tenant = 0;
  {
    server::Settings settings;
    settings.threads = 2;
    server::Database db(target, settings);
    soci::session sql(db.pool());
    sql << "INSERT INTO tenants (name, is_legal, created_at) VALUES ('t', 1, '2026-01-01T00:00:00')";
    sql << "SELECT MAX(tenant_id) FROM tenants", soci::into(tenant);
    // The backup taken below holds these 60000 rows. The 1000 "new" rows added after it make
    // 61000, so the two counts tell the states apart.
    addGroups(db, tenant, 60000, "old");
  }
  TempDir out;
  const auto backup = out.path() / "b.kezbak";
  {
    Child child(command("backup", "--to", backup), true);
    EXPECT_EQ(child.readLine().rfind("backup: ", 0), 0u);
    const int status = child.wait();
    // The backup command must exit normally with status 0.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  {
    server::Settings settings;
    settings.threads = 2;
    server::Database db(target, settings);
    addGroups(db, tenant, 1000, "new");
  }
  const auto whole = groupNames(target).size();
  ASSERT_EQ(whole, 61000u);

  // A fixed seed makes the extra delays the same on every run.
  std::mt19937 random(7);
  // The delays grow from 2 to 500 ms so that the kill lands at different stages of each command.
  for (int delay : {2, 20, 60, 120, 250, 500}) {
    SCOPED_TRACE(delay);
    const auto file = out.path() / "killed.kezbak";
    {
      Child child(command("backup", "--to", file), true);
      std::this_thread::sleep_for(std::chrono::milliseconds(delay));
      child.signal(SIGKILL);
      child.wait();
    }
    // A killed backup may leave no file at the path. If there is one, it must read whole.
    if (fs::exists(file)) {
      EXPECT_NO_THROW(server::readBackup(file, std::nullopt, [](const char*, std::size_t) {}));
    }
    {
      Child child(command("restore", "--from", backup), true);
      std::this_thread::sleep_for(std::chrono::milliseconds(delay + random() % 20));
      child.signal(SIGKILL);
      child.wait();
    }
    const auto count = groupNames(target).size();
    // Whenever the restore was killed, the data is either the live 61000 rows or the backup's
    // 60000, never a partial mix.
    EXPECT_TRUE(count == whole || count == 60000u) << count;
  }

  // A restore while a server runs on the folder is refused; after it stops,
  // the restore goes through.
  {
    // Port 0 lets the system choose a free port.
    std::vector<std::string> serve = {"--listen", "127.0.0.1:0"};
    serve.insert(serve.end(), where.begin(), where.end());
    Child running(serve);
    std::string line;
    // Reads at most three lines while waiting for the "listening: " line.
    for (int i = 0; i < 3 && line.rfind("listening: ", 0) != 0; ++i) line = running.readLine();
    ASSERT_EQ(line.rfind("listening: ", 0), 0u) << line;
    Child refused(command("restore", "--from", backup), true);
    std::string printed;
    // Collects output until readLine returns an empty string.
    for (std::string line; !(line = refused.readLine()).empty();) printed += line + "\n";
    EXPECT_NE(printed.find("stop it before restoring"), std::string::npos) << printed;
    const int status = refused.wait();
    // The refused restore exits with status 1.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    running.signal(SIGTERM);
    running.wait();
  }
  Child restore(command("restore", "--from", backup), true);
  std::string printed;
  for (std::string line; !(line = restore.readLine()).empty();) printed += line + "\n";
  EXPECT_NE(printed.find("restored: "), std::string::npos) << printed;
  EXPECT_NE(printed.find("previous: "), std::string::npos) << printed;
  // A raw status of 0 means the process exited normally with code 0.
  EXPECT_EQ(restore.wait(), 0);
  // The finished restore leaves exactly the backup's 60000 rows.
  EXPECT_EQ(groupNames(target).size(), 60000u);
}

}  // namespace
}  // namespace kez::test
