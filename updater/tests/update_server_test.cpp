// kez_update_server's side of the contract, read back with the updater's own
// reply scan: the two are written apart, so a key spelled differently shows here.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

#include "update_server.h"
#include "updater/check_reply.h"
#include "updater/object_path.h"

namespace fs = std::filesystem;
using namespace kez::update_server;

namespace {

// Gives each test an empty releases folder of its own under the temp directory; add() fills one
// release folder, and release() writes the JSON for it.
class Releases : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder is named after the current test so that tests cannot see each other's files;
    // remove_all clears whatever an aborted earlier run left behind.
    dir = fs::temp_directory_path() / ("kez_releases_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  // The manifest is always written, while the package and signature can be left out to make the
  // incomplete releases that the scan must skip.
  void add(const std::string& folder, const std::string& json, bool package = true, bool signature = true) {
    fs::create_directories(dir / folder);
    std::ofstream(dir / folder / "release.json") << json;
    if (package) std::ofstream(dir / folder / "kez.zip") << "zip";
    std::ofstream(dir / folder / "manifest") << "manifest";
    if (signature) std::ofstream(dir / folder / "manifest.sig") << "sig";
  }
  static std::string release(const std::string& version, const std::string& extra = "") {
    // extra is inserted just before the closing brace, so it has to begin with a comma; the hash
    // is 64 upper-case 'A's.
    return R"({"version": ")" + version + R"(", "sha256": ")" + std::string(64, 'A') + "\"" + extra + "}";
  }
  fs::path dir;
};

// Of the eight folders only 1.0.9, 1.0.10 and 1.0.0+20 are complete and valid, which is why three
// releases are expected.
TEST_F(Releases, NewestByNumberAndIncompleteOnesSkipped) {
  add("1.0.9", release("1.0.9"));
  add("1.0.10", release("1.0.10"));                 // 10 > 9 as numbers
  add("1.0.0+20", release("1.0.0+20"));
  add("2.0", release("2.0"), false);               // no package yet
  add("2.1", release("2.1"), true, false);          // not signed yet
  add("3.0", R"({"version": "3.0", "sha256": "short"})");
  add("4.0", "not json");
  add("5.0", release("5.0/../x"));                 // not a version
  const auto releases = scanReleases(dir);
  EXPECT_EQ(releases.size(), 3u);
  const auto newest = newestRelease(releases);
  ASSERT_TRUE(newest);
  EXPECT_EQ(newest->version, "1.0.10");
  EXPECT_EQ(newest->sha256, std::string(64, 'a'));  // served in lower case
  // An empty list has no newest release and gives an empty optional.
  EXPECT_FALSE(newestRelease({}));
}

// Builds a reply with the server's checkReply and reads it back with the updater's
// parseCheckReply, field by field.
TEST_F(Releases, ReplyReadsBackThroughTheUpdatersScan) {
  Release r;
  r.version = "1.0.1.2";
  r.sha256 = std::string(64, 'b');
  // Notes that quote the key names must not be taken for the keys.
  r.notes = R"(fixed "mandatory": true and "url": x / یادداشت)";
  r.uploadDate = "2024-01-02T10:00:00";
  r.releaseDate = "2024-01-03T10:00:00";
  r.mandatory = false;
  const std::string reply = checkReply(r, "https://127.0.0.1:9443");
  // An escaped slash would survive into the parsed URL and break the comparison with the package
  // path below.
  EXPECT_EQ(reply.find("\\/"), std::string::npos) << "\"/\" is not escaped";
  const auto info = kez::updater::parseCheckReply(reply);
  EXPECT_EQ(info.version, "1.0.1.2");
  EXPECT_EQ(info.url, "https://127.0.0.1:9443/api/sysboot/package/KEZ_ACC/1.0.1.2/kez.zip");
  EXPECT_EQ(kez::updater::objectPath(info.url), "/api/sysboot/package/KEZ_ACC/1.0.1.2/kez.zip");
  EXPECT_EQ(info.sha256, r.sha256);
  EXPECT_EQ(info.uploadDate, r.uploadDate);
  EXPECT_EQ(info.releaseDate, r.releaseDate);
  // Still false even though the notes quote "mandatory": true, which shows that the scan did not
  // take the text inside the notes for the key.
  EXPECT_FALSE(info.mandatory);
  EXPECT_EQ(info.notes, "fixed \\");  // an escaped quote ends the notes, as the scan reads them
  r.mandatory = true;
  // A bare base URL is enough here, since only the mandatory flag is checked.
  EXPECT_TRUE(kez::updater::parseCheckReply(checkReply(r, "https://h")).mandatory);
}

// Loading with no key throws and creates none, and createTlsKey refuses to overwrite an existing
// key. The certificate is issued again on the same key both when it is deleted and when a
// certificate for another key replaces it, so the public-key pin never changes.
TEST_F(Releases, TlsKeyIsNeverMadeOnTheFlyAndItsCertificateIsRenewedOnIt) {
  const fs::path key = dir / "tls-key.pem", data = dir / "data";
  EXPECT_THROW(loadTlsIdentity(key, data), std::runtime_error);
  EXPECT_FALSE(fs::exists(key));
  createTlsKey(key);
  EXPECT_THROW(createTlsKey(key), std::runtime_error);  // an existing key is never replaced
  // Masking with perms::all keeps only the permission bits, and those must be owner read and write
  // alone.
  EXPECT_EQ(fs::status(key).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  const auto first = loadTlsIdentity(key, data);
  const std::string pin = publicKeyPin(first.certificate);
  // A lost or foreign certificate is issued again on the same key: the pin holds.
  fs::remove(first.certificate);
  EXPECT_EQ(publicKeyPin(loadTlsIdentity(key, data).certificate), pin);
  const fs::path otherKey = dir / "other.pem";
  createTlsKey(otherKey);
  // A valid certificate for a different key is put in place of this key's certificate, which
  // loadTlsIdentity must not accept.
  fs::copy_file(loadTlsIdentity(otherKey, dir / "other").certificate, first.certificate,
                fs::copy_options::overwrite_existing);
  EXPECT_EQ(publicKeyPin(loadTlsIdentity(key, data).certificate), pin);
}

TEST_F(Releases, ReleaseJsonIsReadOnceAndAgainWhenItChanges) {
  add("1.0.0", release("1.0.0", R"(, "notes": "a")"));
  ReleaseCache cache(dir);
  ASSERT_EQ(cache.current().size(), 1u);
  EXPECT_EQ(cache.current()[0].notes, "a");
  // The same size and time: taken for unchanged, so not read again.
  const auto file = dir / "1.0.0" / "release.json";
  const auto time = fs::last_write_time(file);
  std::ofstream(file) << release("1.0.0", R"(, "notes": "b")");
  fs::last_write_time(file, time);
  EXPECT_EQ(cache.current()[0].notes, "a");
  // A changed file, a new release and a removed one are seen.
  fs::last_write_time(file, time + std::chrono::seconds(1));
  EXPECT_EQ(cache.current()[0].notes, "b");
  add("1.1.0", release("1.1.0"));
  EXPECT_EQ(newestRelease(cache.current())->version, "1.1.0");
  // Without its package 1.1.0 is incomplete, so the next scan drops it and 1.0.0 is the newest
  // again.
  fs::remove(dir / "1.1.0" / "kez.zip");
  EXPECT_EQ(newestRelease(cache.current())->version, "1.0.0");
}

// A running server on loopback with one release, and a TLS client that
// writes exactly the bytes given.
class Serving : public Releases {
 protected:
  // Port 0 lets the system choose a free port, and bind() returns it before run() starts on its
  // own thread. The log callback runs on the server thread, so lines is only touched under the
  // mutex.
  void SetUp() override {
    Releases::SetUp();
    add("1.0.0", release("1.0.0"));
    Options options;
    options.releasesDir = dir;
    options.dataDir = dir / "data";
    options.tlsKey = dir / "tls-key.pem";
    createTlsKey(options.tlsKey);
    options.port = 0;
    // This two-second limit is what the trickle test expects to cut its request, well inside its
    // 3.5-second bound.
    options.requestLimit = std::chrono::seconds(2);
    options.log = [this](const std::string& line) {
      std::lock_guard lock(mutex);
      lines.push_back(line);
    };
    server = std::make_unique<UpdateServer>(options);
    port = server->bind();
    thread = std::thread([this] { server->run(); });
  }
  void TearDown() override {
    // stop() has to come before join(), because run() only returns once the server is stopped.
    server->stop();
    thread.join();
    Releases::TearDown();
  }
  std::unique_ptr<UpdateServer> server;
  std::thread thread;
  int port = 0;
  std::mutex mutex;
  std::vector<std::string> lines;
};

TEST_F(Serving, ARequestTrickledInIsCutAtTheRequestLimit) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  std::unique_ptr<SSL_CTX, void (*)(SSL_CTX*)> ctx(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
  std::unique_ptr<SSL, void (*)(SSL*)> ssl(SSL_new(ctx.get()), SSL_free);
  SSL_set_fd(ssl.get(), fd);
  ASSERT_EQ(SSL_connect(ssl.get()), 1);
  const std::string request =
      "GET /api/sysboot/check/KEZ_ACC/1.0.0 HTTP/1.1\r\nHost: localhost\r\nX-Padding: " + std::string(200, 'a');
  const auto began = std::chrono::steady_clock::now();
  bool cut = false;
  // One byte every 200 ms: each read is quick, the whole is not.
  for (std::size_t i = 0; i < request.size() && !cut; ++i) {
    if (SSL_write(ssl.get(), request.data() + i, 1) != 1) cut = true;
    pollfd wait{fd, POLLIN, 0};
    // Data arriving from the server means it has replied or closed; a read of zero or less means
    // the connection was closed.
    if (poll(&wait, 1, 200) > 0) {
      char byte = 0;
      if (SSL_read(ssl.get(), &byte, 1) <= 0) cut = true;
    }
    // Stops the loop after eight seconds so a server that never cuts cannot hang the test.
    if (std::chrono::steady_clock::now() - began > std::chrono::seconds(8)) break;
  }
  close(fd);
  EXPECT_TRUE(cut);
  // The bound is the two-second limit plus margin, which shows the limit covers the whole request
  // and not each read.
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(3500));
}

TEST_F(Serving, TheLogEscapesThePath) {
  httplib::SSLClient client("127.0.0.1", port);
  client.enable_server_certificate_verification(false);
  // %0a is a newline once decoded, so an unescaped path would write a second, forged log line.
  const auto reply = client.Get("/api/sysboot/check/KEZ_ACC/1%0aGET%20x%20200");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  // The line is written once the reply has gone out.
  for (int i = 0; i < 100; ++i) {
    {
      std::lock_guard lock(mutex);
      if (!lines.empty()) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::lock_guard lock(mutex);
  ASSERT_EQ(lines.size(), 1u);
  // The newline appears as \x0a and %20 as a plain space, so the forged text stays on one line,
  // followed by the real status 200.
  EXPECT_EQ(lines[0], "GET /api/sysboot/check/KEZ_ACC/1\\x0aGET x 200 200");
}

// With no --tls-key the key path is tls-key.pem in the data folder, and a bracketed IPv6 host is
// split from its port. The bad lists (none, a missing value, no port, a port above 65535, an
// unknown option) each throw std::invalid_argument.
TEST(UpdateServerOptions, CommandLine) {
  const auto o = parseOptions({"--releases", "/r", "--data", "/d", "--listen", "[::1]:0", "--rate", "1000"});
  EXPECT_EQ(o.tlsKey, "/d/tls-key.pem");
  EXPECT_EQ(parseOptions({"--releases", "/r", "--tls-key", "/etc/k.pem"}).tlsKey, "/etc/k.pem");
  EXPECT_EQ(o.releasesDir, "/r");
  EXPECT_EQ(o.host, "::1");
  EXPECT_EQ(o.port, 0);
  EXPECT_EQ(o.rateLimit, 1000u);
  for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
           {}, {"--releases"}, {"--releases", "/r", "--listen", "nohost"}, {"--releases", "/r", "--listen", "h:99999"},
           {"--releases", "/r", "--bogus"}})
    EXPECT_THROW(parseOptions(bad), std::invalid_argument);
}

}  // namespace
