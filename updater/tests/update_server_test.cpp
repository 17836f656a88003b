// kez_update_server's side of the contract, read back with the updater's own
// reply scan: the two are written apart, so a key spelled differently shows here.
#include <gtest/gtest.h>

#include <fstream>

#include "update_server.h"
#include "updater/check_reply.h"
#include "updater/object_path.h"

namespace fs = std::filesystem;
using namespace kez::update_server;

namespace {

class Releases : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("kez_releases_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  void add(const std::string& folder, const std::string& json, bool package = true, bool signature = true) {
    fs::create_directories(dir / folder);
    std::ofstream(dir / folder / "release.json") << json;
    if (package) std::ofstream(dir / folder / "kez.zip") << "zip";
    std::ofstream(dir / folder / "manifest") << "manifest";
    if (signature) std::ofstream(dir / folder / "manifest.sig") << "sig";
  }
  static std::string release(const std::string& version, const std::string& extra = "") {
    return R"({"version": ")" + version + R"(", "sha256": ")" + std::string(64, 'A') + "\"" + extra + "}";
  }
  fs::path dir;
};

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
  EXPECT_FALSE(newestRelease({}));
}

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
  EXPECT_EQ(reply.find("\\/"), std::string::npos) << "\"/\" is not escaped";
  const auto info = kez::updater::parseCheckReply(reply);
  EXPECT_EQ(info.version, "1.0.1.2");
  EXPECT_EQ(info.url, "https://127.0.0.1:9443/api/sysboot/package/KEZ_ACC/1.0.1.2/kez.zip");
  EXPECT_EQ(kez::updater::objectPath(info.url), "/api/sysboot/package/KEZ_ACC/1.0.1.2/kez.zip");
  EXPECT_EQ(info.sha256, r.sha256);
  EXPECT_EQ(info.uploadDate, r.uploadDate);
  EXPECT_EQ(info.releaseDate, r.releaseDate);
  EXPECT_FALSE(info.mandatory);
  EXPECT_EQ(info.notes, "fixed \\");  // an escaped quote ends the notes, as the scan reads them
  r.mandatory = true;
  EXPECT_TRUE(kez::updater::parseCheckReply(checkReply(r, "https://h")).mandatory);
}

TEST_F(Releases, TlsKeyIsNeverMadeOnTheFlyAndItsCertificateIsRenewedOnIt) {
  const fs::path key = dir / "tls-key.pem", data = dir / "data";
  EXPECT_THROW(loadTlsIdentity(key, data), std::runtime_error);
  EXPECT_FALSE(fs::exists(key));
  createTlsKey(key);
  EXPECT_THROW(createTlsKey(key), std::runtime_error);  // an existing key is never replaced
  EXPECT_EQ(fs::status(key).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  const auto first = loadTlsIdentity(key, data);
  const std::string pin = publicKeyPin(first.certificate);
  // A lost or foreign certificate is issued again on the same key: the pin holds.
  fs::remove(first.certificate);
  EXPECT_EQ(publicKeyPin(loadTlsIdentity(key, data).certificate), pin);
  const fs::path otherKey = dir / "other.pem";
  createTlsKey(otherKey);
  fs::copy_file(loadTlsIdentity(otherKey, dir / "other").certificate, first.certificate,
                fs::copy_options::overwrite_existing);
  EXPECT_EQ(publicKeyPin(loadTlsIdentity(key, data).certificate), pin);
}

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
