// The updater's pure rules: versions, the reply scan, the object path,
// progress figures, SHA-256 and the settings.
#include <gtest/gtest.h>

#include <string>

#include "updater/check_reply.h"
#include "updater/object_path.h"
#include "updater/progress.h"
#include "updater/settings.h"
#include "updater/sha256.h"
#include "updater/texts.h"
#include "updater/version.h"

namespace kez::updater {
namespace {

TEST(Version, NormalizedTextReadsPlusAsDotAndEmptyAsZero) {
  // The empty version is padded to four parts, while "1+2+3" keeps its three: only empty text
  // becomes four zeros.
  EXPECT_EQ(normalizeVersion(""), "0.0.0.0");
  EXPECT_EQ(normalizeVersion("1.4.2+17"), "1.4.2.17");
  EXPECT_EQ(normalizeVersion("1+2+3"), "1.2.3");
}

TEST(Version, Comparison) {
  struct Case {
    const char* server;
    const char* local;
    bool update;
  };
  const Case cases[] = {
      {"1.0.0.5", "1.0.0+5", false},  // the same version, written two ways
      {"1.0.0.6", "1.0.0+5", true},
      {"1.2", "1.1.9.9", true},       // missing parts are 0
      {"1.0.0.4", "1.0.0.5", false},  // older never updates
      {"10.0.0.0", "9.9.9.9", true},  // numbers, not text
      {"garbage", "0.0.0.0", false},  // unreadable server version counts as 0.0.0.0
      {"1.x.3", "1.0.0.0", false},    // reading stops at the first bad part
      {"1.0.0.1", "", true},          // no client installed
      {"99999999999999999999", "1", true},  // huge parts do not wrap to negative
  };
  // isNewerVersion is true only when the server's version is strictly newer, never when it is
  // equal or older.
  for (const auto& c : cases) EXPECT_EQ(isNewerVersion(c.server, c.local), c.update) << c.server << " vs " << c.local;
}

TEST(Version, ParsesLikeScanfIntegers) {
  // Each part is read like a scanf integer: leading spaces and a sign are allowed, parts past the
  // fourth are dropped, and an empty part stops reading, leaving zeros.
  EXPECT_EQ(parseVersion("1.2.3.4"), (VersionNumbers{1, 2, 3, 4}));
  EXPECT_EQ(parseVersion(" 1. 2.-3"), (VersionNumbers{1, 2, -3, 0}));
  EXPECT_EQ(parseVersion("1.2.3.4.5"), (VersionNumbers{1, 2, 3, 4}));
  EXPECT_EQ(parseVersion("1..2"), (VersionNumbers{1, 0, 0, 0}));
}

TEST(ReplyScan, KeyCases) {
  struct Case {
    const char* reply;
    const char* key;
    const char* value;
  };
  const Case cases[] = {
      {R"({"mandatory": true})", "mandatory", "true"},
      {R"({"mandatory": "true"})", "mandatory", "true"},
      {R"({"mandatory": 1})", "mandatory", ""},
      {R"({"mandatory": false})", "mandatory", "false"},
      {R"({"mandatory": null})", "mandatory", ""},
      {R"({"notes": "say \"hi\" now"})", "notes", "say \\"},  // an escaped quote ends the value
      {R"({"notes": "a\nb"})", "notes", "a\\nb"},              // escapes are kept as written
      {R"({"version": "1.2"})", "url", ""},                    // missing key
      {R"({"version": "1.2", "version": "9.9"})", "version", "1.2"},  // the first wins
      {R"({"url": "https://h/p)", "url", "https://h/p"},       // unterminated: to the end
      {R"({"version" "1.2"})", "version", ""},                 // no colon
      {R"({"version": 12})", "version", ""},                   // a number is empty
      {R"({"notes": "x", "x": "version"})", "version", ""},    // a quoted value "version" has no colon after
  };
  // scanReplyKey needs the quoted key followed by a colon. A quoted value runs to the next quote,
  // escapes included, and the bare words true and false are returned as text. Numbers and null
  // give an empty value.
  for (const auto& c : cases) EXPECT_EQ(scanReplyKey(c.reply, c.key), c.value) << c.reply;
}

TEST(ReplyScan, WholeReply) {
  const auto info = parseCheckReply(
      R"({"version": "1.0.1.2", "url": "https://update.kez.ir/api/sysboot/package/KEZ_ACC/1.0.1.2/kez.zip",)"
      R"( "sha256": "ab", "notes": "یادداشت", "uploadDate": "2024-01-02", "releaseDate": "2024-01-03",)"
      R"( "extra": 5, "mandatory": true})");
  EXPECT_EQ(info.version, "1.0.1.2");
  EXPECT_EQ(info.url, "https://update.kez.ir/api/sysboot/package/KEZ_ACC/1.0.1.2/kez.zip");
  EXPECT_EQ(info.sha256, "ab");
  EXPECT_EQ(info.notes, "یادداشت");
  EXPECT_EQ(info.uploadDate, "2024-01-02");
  EXPECT_EQ(info.releaseDate, "2024-01-03");
  EXPECT_TRUE(info.mandatory);
  // Only true, bare or quoted, sets mandatory, so "yes" leaves it false. Unknown keys such as
  // "extra" are ignored.
  EXPECT_FALSE(parseCheckReply(R"({"mandatory": "yes"})").mandatory);
}

TEST(ObjectPath, Cases) {
  struct Case {
    const char* url;
    const char* path;
  };
  const Case cases[] = {
      {"https://another.host/pkg/kez.zip", "/pkg/kez.zip"},  // the host is not used
      {"https://update.kez.ir", "/"},
      {"https://", "/"},
      {"short", "/"},
      {"http://x/a", "/a"},          // the ninth character may itself be the "/"
      {"https://h:8443/p?q=1", "/p?q=1"},
      {"https://ایران.ir/p", "/p"},  // counted in characters, not bytes
  };
  for (const auto& c : cases) EXPECT_EQ(objectPath(c.url), c.path) << c.url;
}

TEST(Progress, FiguresAndText) {
  // 512 KiB of 1 MiB after one second is 50%. The speed shows as 512, in units of 1024 bytes, and
  // the other 512 KiB at that speed leaves 1 second.
  const auto f = computeProgress(512 * 1024, 1024 * 1024, 1.0);
  EXPECT_EQ(f.percent, 50);
  EXPECT_EQ(progressText(f), std::string("50") + texts::kProgressSpeed + "512" + texts::kProgressRemaining + "1" +
                                 texts::kProgressSeconds);
}

TEST(Progress, EdgeFigures) {
  constexpr std::uint64_t kGB = 1024ull * 1024 * 1024;
  // Past 4 GB (and past 43 MB, where received * 100 leaves 32 bits).
  EXPECT_EQ(computeProgress(5 * kGB / 2, 5 * kGB, 10).percent, 50);
  EXPECT_EQ(computeProgress(44'000'000, 88'000'000, 10).percent, 50);
  EXPECT_EQ(computeProgress(6 * kGB - 1, 6 * kGB, 10).percent, 99);
  const auto noTime = computeProgress(100, 1000, 0);
  EXPECT_EQ(noTime.bytesPerSecond, 0);
  EXPECT_EQ(noTime.secondsLeft, 0);
  const auto noLength = computeProgress(5000, 0, 2);  // the server sent no length
  EXPECT_EQ(noLength.percent, 0);
  EXPECT_EQ(noLength.secondsLeft, 0);
  // Without a length only the speed is figured: 5000 bytes over 2 seconds is 2500.
  EXPECT_EQ(noLength.bytesPerSecond, 2500);
  const auto overrun = computeProgress(2000, 1000, 1);  // more than announced
  // Receiving more than announced clamps percent to 100 and the time left to 0.
  EXPECT_EQ(overrun.percent, 100);
  EXPECT_EQ(overrun.secondsLeft, 0);
}

TEST(Progress, ThrottleLetsThroughTenASecondAndTheLast) {
  using std::chrono::milliseconds;
  ProgressThrottle throttle;
  int admitted = 0;
  // Ten of the thousand calls, one per millisecond, get through.
  for (int ms = 0; ms < 1000; ++ms) admitted += throttle.admit(milliseconds(ms));
  EXPECT_EQ(admitted, 10);
  EXPECT_TRUE(throttle.admit(milliseconds(1000)));
  EXPECT_FALSE(throttle.admit(milliseconds(1050)));
  // A call marked as the last passes even though the one 50 ms earlier was refused.
  EXPECT_TRUE(throttle.admit(milliseconds(1051), true));
}

std::string sha(std::string_view text, std::size_t piece) {
  PortableSha256 h;
  // Feeds the text in pieces of the given size, the last piece possibly shorter, so digests can be
  // checked across any split.
  for (std::size_t i = 0; i < text.size(); i += piece)
    h.update(std::as_bytes(std::span(text.data() + i, std::min(piece, text.size() - i))));
  const auto d = h.finish();
  return toHex(d);
}

TEST(Sha256, KnownDigestsInAnyPieces) {
  EXPECT_EQ(sha("", 1), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha("abc", 1), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // At 56 bytes the length field no longer fits in the first 64-byte block, so padding needs a
  // second block. Pieces of 1, 7, 56 and 64 bytes split the input in different places.
  const std::string two = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";  // 56 bytes: padding spills
  for (std::size_t piece : {1u, 7u, 56u, 64u})
    EXPECT_EQ(sha(two, piece), "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  const std::string million(1'000'000, 'a');
  // 4099-byte pieces are not a multiple of 64, so most updates start partway through a block.
  EXPECT_EQ(sha(million, 4099), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha256, DigestComparison) {
  PortableSha256 h;
  const auto d = h.finish();
  // The comparison ignores hex letter case but needs the full 64 characters: empty and short texts
  // fail.
  EXPECT_TRUE(digestMatches("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", d));
  EXPECT_TRUE(digestMatches("E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855", d));
  EXPECT_FALSE(digestMatches("", d));
  EXPECT_FALSE(digestMatches("e3b0c442", d));
  EXPECT_FALSE(digestMatches("f3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", d));
}

TEST(Settings, HostForms) {
  EXPECT_EQ(parseHostPort("update.kez.ir")->port, 443);
  EXPECT_EQ(parseHostPort("127.0.0.1:8443")->port, 8443);
  EXPECT_EQ(parseHostPort("127.0.0.1:8443")->host, "127.0.0.1");
  EXPECT_EQ(parseHostPort("[::1]:9000")->host, "::1");
  // Rejected forms: empty, missing, zero, out-of-range or non-numeric ports, a bare IPv6 address
  // without brackets, a space, a slash and an unclosed bracket.
  for (const char* bad : {"", "h:", "h:0", "h:70000", "h:8x", "::1", "a b", "h/p", "[::1"})
    EXPECT_FALSE(parseHostPort(bad)) << bad;
}

TEST(Settings, OverridesInOrderInATestBuild) {
  const std::string pinA(64, 'a'), pinB(64, 'B'), pinC(64, 'c'), pinD(64, 'd');
  // The built pins are a comma list of two, read as current and backup.
  const BuiltSettings built{"update.kez.ir", pinA + "," + pinD, "", true};
  auto s = resolveSettings(built, {});
  EXPECT_EQ(s.host, "update.kez.ir");
  EXPECT_EQ(s.port, 443);
  EXPECT_EQ(s.pins, (std::vector<std::string>{pinA, pinD}));  // current and backup

  // The override fields are host, pin, keys and ini text, in that order. Given values replace the
  // built ones, and pins are stored in lower case.
  s = resolveSettings(built, {"127.0.0.1:9000", pinB, std::nullopt, std::nullopt});
  EXPECT_EQ(s.host, "127.0.0.1");
  EXPECT_EQ(s.port, 9000);
  EXPECT_EQ(s.pins, std::vector<std::string>{std::string(64, 'b')});  // stored in lower case

  // Host and pin from the ini text win over the host and pin given earlier in the list. A comment
  // line and a section header are accepted.
  s = resolveSettings(built, {"127.0.0.1:9000", pinB, std::nullopt,
                              "; local\n[updater]\nhost = localhost:9100\npin=" + pinC + "\n"});
  EXPECT_EQ(s.host, "localhost");
  EXPECT_EQ(s.port, 9100);
  EXPECT_EQ(s.pins, std::vector<std::string>{pinC});

  // Malformed overrides are ignored rather than leaving no server or no pin;
  // a list with one bad pin is ignored whole.
  s = resolveSettings(built, {"bad host", "xyz", "00", "pin=1234\n"});
  EXPECT_EQ(s.host, "update.kez.ir");
  EXPECT_EQ(s.pins, (std::vector<std::string>{pinA, pinD}));
  s = resolveSettings(built, {std::nullopt, pinB + ",xyz", std::nullopt, std::nullopt});
  EXPECT_EQ(s.pins, (std::vector<std::string>{pinA, pinD}));
}

}  // namespace
}  // namespace kez::updater
