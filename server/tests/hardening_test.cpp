// What a hostile or unlucky client meets: bodies the server would read without
// bound, stalled and trickling connections, a database that stays locked, a
// log line forged through the path, and the TLS set-up.

#include <gtest/gtest.h>

#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <soci/postgresql/soci-postgresql.h>
#include <soci/sqlite3/soci-sqlite3.h>

#include "support.h"

namespace kez::test {
namespace {

namespace fs = std::filesystem;

int statusOf(const std::string& reply) {
  if (reply.rfind("HTTP/1.1 ", 0) != 0 || reply.size() < 12) return 0;
  return std::stoi(reply.substr(9, 3));
}

TEST(Hardening, BodiesOfUnknownLengthOrEncodedAreRefusedUnread) {
  TestServer server;
  struct Case {
    const char* what;
    std::string headers;
    int status;
  };
  const std::string start = "POST /api/auth/login HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/json\r\n";
  // None of these sends its body: a server that waited for it would answer
  // only after its read time-out, and with another status.
  const std::vector<Case> cases = {
      {"chunked", start + "Transfer-Encoding: chunked\r\n\r\n", 415},
      {"gzip with a length", start + "Content-Encoding: gzip\r\nContent-Length: 100\r\n\r\n", 415},
      {"deflate, chunked", start + "Content-Encoding: deflate\r\nTransfer-Encoding: chunked\r\n\r\n", 415},
      {"no length", start + "\r\n", 411},
  };
  for (const auto& c : cases) {
    RawTls tls(server.port(), server.caFile());
    ASSERT_TRUE(tls.send(c.headers)) << c.what;
    const auto began = std::chrono::steady_clock::now();
    bool closed = false;
    const auto reply = tls.receive(std::chrono::milliseconds(3000), &closed);
    const auto took = std::chrono::steady_clock::now() - began;
    EXPECT_EQ(statusOf(reply), c.status) << c.what << ": " << reply.substr(0, 200);
    EXPECT_LT(took, std::chrono::milliseconds(900)) << c.what << " waited for the body";
    EXPECT_TRUE(closed) << c.what << ": the connection stays open with an unread body";
    const auto body = json::parse(reply.substr(reply.find("\r\n\r\n") + 4), nullptr, false);
    ASSERT_TRUE(body.is_object()) << c.what;
    EXPECT_EQ(body["success"], false) << c.what;
    EXPECT_FALSE(body["message"].get<std::string>().empty()) << c.what;
  }
  // A GET needs no length, and a regular POST goes through.
  auto http = server.client();
  EXPECT_EQ(http.get("/api/auth/me").status, 401);
  EXPECT_EQ(http.post("/api/auth/login", json{{"username", "x"}, {"password", "y"}}).status, 200);
}

TEST(Hardening, StalledConnectionsDoNotStopASignIn) {
  TestServer server;  // 4 worker threads
  server.registerAccount("sara", "pw");
  std::vector<int> stalled;
  for (int i = 0; i < 4 + 1; ++i) stalled.push_back(stalledConnection(server.port()));
  // Each has reached a worker (or the queue) before the sign-in is sent.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  auto http = server.client();
  const auto began = std::chrono::steady_clock::now();
  auto reply = http.post("/api/auth/login", json{{"username", "sara"}, {"password", "pw"}});
  const auto took = std::chrono::steady_clock::now() - began;
  EXPECT_EQ(reply.body["success"], true) << reply.text;
  EXPECT_LT(took, std::chrono::seconds(2));
  for (int fd : stalled) close(fd);
}

TEST(Hardening, ARequestTrickledInIsCutAtTheRequestLimit) {
  TestServer server({}, [](server::Settings& s) { s.requestLimit = std::chrono::seconds(2); });
  RawTls tls(server.port(), server.caFile());
  const std::string request = "GET /api/auth/me HTTP/1.1\r\nHost: localhost\r\nX-Padding: " + std::string(200, 'a');
  const auto began = std::chrono::steady_clock::now();
  bool cut = false;
  // One byte every 200 ms: each read is quick, the whole is not.
  for (std::size_t i = 0; i < request.size(); ++i) {
    if (!tls.send(request.substr(i, 1))) {
      cut = true;
      break;
    }
    bool closed = false;
    tls.receive(std::chrono::milliseconds(200), &closed);
    if (closed) {
      cut = true;
      break;
    }
    if (std::chrono::steady_clock::now() - began > std::chrono::seconds(8)) break;
  }
  EXPECT_TRUE(cut);
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(3500));
  // Requests at a normal pace are not cut.
  auto http = server.client();
  EXPECT_EQ(http.get("/api/auth/me").status, 401);
}

TEST(Hardening, ADatabaseThatStaysLockedAnswers503WithRetryAfter) {
  TestServer server({}, [](server::Settings& s) { s.busyTimeoutSeconds = 1; });
  auto http = server.client();
  auto account = server.registerAccount("sara", "pw");
  // Another writer holds the lock past the server's waiting time.
  soci::session holder;
  if (onPostgresql()) {
    holder.open(soci::postgresql, server.target().uri);
    holder << "BEGIN";
    holder << "LOCK TABLE users IN ACCESS EXCLUSIVE MODE";
  } else {
    holder.open(soci::sqlite3, "db=" + server.target().file.string());
    holder << "BEGIN IMMEDIATE";
  }
  httplib::SSLClient raw("127.0.0.1", server.port());
  raw.set_ca_cert_path(server.caFile().c_str());
  raw.set_read_timeout(30);
  auto reply = raw.Post("/api/auth/signup", json{{"firstName", "a"}, {"lastName", "b"}, {"phoneNumber", "1"},
                                                 {"sexuality", true}, {"username", "new"}, {"password", "p"}}
                                                .dump(),
                        "application/json");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 503) << reply->body;
  EXPECT_EQ(reply->get_header_value("Retry-After"), "1");
  const auto body = json::parse(reply->body);
  EXPECT_EQ(body["success"], false);
  EXPECT_FALSE(body["message"].get<std::string>().empty());
  holder << "ROLLBACK";
  auto again = http.post("/api/auth/signup", json{{"firstName", "a"}, {"lastName", "b"}, {"phoneNumber", "1"},
                                                  {"sexuality", true}, {"username", "new"}, {"password", "p"}});
  EXPECT_EQ(again.body["success"], true) << again.text;
}

TEST(Hardening, PasswordChecksOfChangePassDoNotWaitForTheWriteLock) {
  TestServer server({}, [](server::Settings& s) { s.busyTimeoutSeconds = 1; });
  auto http = server.client();
  auto account = server.registerAccount("sara", "pw");
  // Another writer holds the write lock; reads go on.
  soci::session holder;
  if (onPostgresql()) {
    holder.open(soci::postgresql, server.target().uri);
    holder << "BEGIN";
    holder << "LOCK TABLE users IN EXCLUSIVE MODE";
  } else {
    holder.open(soci::sqlite3, "db=" + server.target().file.string());
    holder << "BEGIN IMMEDIATE";
  }
  // The current password is checked (argon2id) before the transaction: a
  // wrong one is answered at once, not after waiting for the lock.
  auto wrong = http.post("/api/auth/changepass", json{{"userName", "sara"}, {"password", "nope"}, {"newPassword", "n"}},
                         account.accessToken);
  EXPECT_EQ(wrong.status, 403) << wrong.text;
  // The right one gets as far as the write, which waits and gives up.
  auto right = http.post("/api/auth/changepass", json{{"userName", "sara"}, {"password", "pw"}, {"newPassword", "n"}},
                         account.accessToken);
  EXPECT_EQ(right.status, 503) << right.text;
  holder << "ROLLBACK";
  EXPECT_EQ(http.post("/api/auth/login", json{{"username", "sara"}, {"password", "pw"}}).body["success"], true);
}

TEST(Hardening, BlankNewPasswordsAreRefused) {
  TestServer server;
  auto http = server.client();
  auto account = server.registerAccount("sara", "pw");
  for (const char* blank : {"", "   ", "\t \n"}) {
    auto reply = http.post("/api/auth/changepass", json{{"userName", "sara"}, {"password", "pw"}, {"newPassword", blank}},
                           account.accessToken);
    EXPECT_EQ(reply.status, 400) << "'" << blank << "'";
    EXPECT_FALSE(reply.body["message"].get<std::string>().empty());
    auto signup = http.post("/api/auth/signup", json{{"firstName", "a"}, {"lastName", "b"}, {"phoneNumber", "1"},
                                                     {"sexuality", true}, {"username", "u"}, {"password", blank}});
    EXPECT_EQ(signup.status, 200);
    EXPECT_EQ(signup.body["success"], false) << "'" << blank << "'";
  }
  EXPECT_EQ(http.post("/api/auth/login", json{{"username", "sara"}, {"password", "pw"}}).body["success"], true);
}

TEST(Hardening, TheRequestLogEscapesThePathAndNamesUserTenantAndAddress) {
  TestServer server;
  auto http = server.client();
  auto account = server.registerAccount("sara", "pw");
  http.get("/api/auth/me", account.accessToken);
  http.get("/api/x%0AGET%20/api/auth/me%20200%201%20ms%1b[31m");
  const auto lines = server.logLines();
  std::string all;
  for (const auto& line : lines) all += line + "\n";
  const auto me = "GET /api/auth/me 200 ";
  bool found = false;
  for (const auto& line : lines) {
    if (line.rfind(me, 0) == 0) {
      EXPECT_NE(line.find(" user="), std::string::npos) << line;
      EXPECT_NE(line.find(" tenant=-"), std::string::npos) << line;
      EXPECT_NE(line.find(" from=127.0.0.1"), std::string::npos) << line;
      EXPECT_EQ(line.find(" user=-"), std::string::npos) << line;
      found = true;
    }
    EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
  }
  EXPECT_TRUE(found) << all;
  EXPECT_NE(all.find("GET /api/x\\x0aGET /api/auth/me 200 1 ms\\x1b[31m 404"), std::string::npos) << all;
}

using X509Ptr = std::unique_ptr<X509, decltype(&X509_free)>;
X509Ptr readCert(const fs::path& file) {
  FILE* f = std::fopen(file.c_str(), "rb");
  X509* cert = f ? PEM_read_X509(f, nullptr, nullptr, nullptr) : nullptr;
  if (f) std::fclose(f);
  return {cert, X509_free};
}

TEST(Hardening, TlsCertificatesNameIpv6AndAreRenewedWhenKeyAndCertificateDisagree) {
  TempDir dir;
  const auto files = server::ensureTls(dir.path());
  auto cert = readCert(files.certificate);
  ASSERT_TRUE(cert);
  EXPECT_EQ(X509_check_ip_asc(cert.get(), "::1", 0), 1);
  EXPECT_EQ(X509_check_ip_asc(cert.get(), "127.0.0.1", 0), 1);
  EXPECT_EQ(X509_check_host(cert.get(), "localhost", 0, 0, nullptr), 1);
  // A key left from another certificate (a torn write) is replaced at start.
  fs::copy_file(dir.path() / "tls/ca.key", files.privateKey, fs::copy_options::overwrite_existing);
  server::ensureTls(dir.path());
  auto renewed = readCert(files.certificate);
  FILE* f = std::fopen(files.privateKey.c_str(), "rb");
  EVP_PKEY* key = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
  std::fclose(f);
  EXPECT_EQ(X509_check_private_key(renewed.get(), key), 1);
  EVP_PKEY_free(key);
  EXPECT_EQ(fs::status(files.privateKey).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(fs::exists(files.privateKey.string() + ".tmp"));

  // A server handed a key that is not its certificate's does not start.
  const auto settings = testSettings(std::make_shared<std::atomic<std::int64_t>>(0));
  server::Database database(freshDatabase(dir.path()), settings);
  EXPECT_THROW(server::HttpServer(database, settings, files.certificate.string(), (dir.path() / "tls/ca.key").string(),
                                  server::standardAreas(), [](const std::string&) {}),
               std::runtime_error);
}

TEST(Hardening, OnlyTls12AndNewerAreSpoken) {
  TestServer server;
  for (int version : {TLS1_VERSION, TLS1_1_VERSION}) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_security_level(ctx, 0);
    SSL_CTX_set_cipher_list(ctx, "ALL:@SECLEVEL=0");
    SSL_CTX_set_min_proto_version(ctx, version);
    SSL_CTX_set_max_proto_version(ctx, version);
    SSL* ssl = SSL_new(ctx);
    const int fd = stalledConnection(server.port());
    SSL_set_fd(ssl, fd);
    EXPECT_NE(SSL_connect(ssl), 1) << "version " << version;
    SSL_free(ssl);
    SSL_CTX_free(ctx);
    close(fd);
  }
  RawTls modern(server.port(), server.caFile());
  EXPECT_TRUE(modern.send("GET /api/auth/me HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n"));
  EXPECT_EQ(statusOf(modern.receive(std::chrono::seconds(3))), 401);
}

}  // namespace
}  // namespace kez::test
