/*
 * Serves releases to the updater over HTTPS. Release folders are read by scanReleases and kept by
 * a ReleaseCache that rescans only when the folders' fingerprint changes, and the check, manifest
 * and package routes answer with the release of highest version. The TLS key must already exist;
 * its self-signed certificate is reissued on that same key, so the printed pin, a SHA-256 of the
 * public key, stays the same. An UpdateServer is constructed, then bound, then run, and stop() may
 * come from another thread and also ends downloads in progress.
 */
#include "update_server.h"

#include <httplib.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <thread>

#include "watchdog.h"

namespace fs = std::filesystem;

namespace kez::update_server {

namespace {

// A version as up to four numbers; "+" counts as "." (1.0.0+5 is 1.0.0.5).
std::array<unsigned long long, 4> versionNumbers(const std::string& text) {
  // Parts not given stay 0, so "1.2" reads as {1,2,0,0} and equals "1.2.0"; empty text gives all
  // zeros.
  std::array<unsigned long long, 4> out{};
  std::size_t part = 0;
  for (char c : text) {
    if (c == '.' || c == '+') {
      // A fifth part and everything after it is dropped: "1.2.3.4.5" gives {1,2,3,4}.
      if (++part == out.size()) break;
    } else if (c >= '0' && c <= '9') {
      // Other characters are skipped; the cap of 10^12 keeps out[part] * 10 + 9 far inside
      // unsigned long long. Parts compare as numbers, so "1.10" beats "1.9".
      out[part] = std::min<unsigned long long>(out[part] * 10 + static_cast<unsigned>(c - '0'), 1'000'000'000'000ull);
    }
  }
  return out;
}

// Called on the dotted text, so a "+" from release.json has already become "."; only digits and
// dots, 1 to 64 of them, pass.
bool validVersion(const std::string& v) {
  if (v.empty() || v.size() > 64) return false;
  return std::all_of(v.begin(), v.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

// Exactly 64 lower-case hexadecimal digits; readRelease lowers the text first, so upper-case
// digits in release.json are accepted.
bool validDigest(const std::string& d) {
  return d.size() == 64 &&
         std::all_of(d.begin(), d.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string dotted(std::string v) {
  std::replace(v.begin(), v.end(), '+', '.');
  return v;
}

// ASCII letters only; other bytes are left as they are.
std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::optional<Release> readRelease(const fs::path& folder) {
  std::ifstream in(folder / "release.json");
  if (!in) return std::nullopt;
  // Parsed without exceptions: bad JSON yields a discarded value, which is not an object and so
  // gives no release.
  const auto json = nlohmann::json::parse(in, nullptr, false);
  if (!json.is_object()) return std::nullopt;
  // A missing key or a value of another type reads as an empty string, which fails validation for
  // version and sha256 but is kept as is for the other texts.
  auto text = [&](const char* key) {
    const auto it = json.find(key);
    return it != json.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  Release r;
  r.version = dotted(text("version"));
  r.sha256 = lower(text("sha256"));
  r.notes = text("notes");
  r.uploadDate = text("uploadDate");
  r.releaseDate = text("releaseDate");
  const auto m = json.find("mandatory");
  // True only for a JSON boolean true; the string "true" or the number 1 counts as false.
  r.mandatory = m != json.end() && m->is_boolean() && m->get<bool>();
  r.package = folder / "kez.zip";
  r.manifest = folder / "manifest";
  r.signature = folder / "manifest.sig";
  std::error_code ec;
  // The folder counts only when all three files are regular files; an error from the check also
  // reads as false.
  if (!validVersion(r.version) || !validDigest(r.sha256) || !fs::is_regular_file(r.package, ec) ||
      !fs::is_regular_file(r.manifest, ec) || !fs::is_regular_file(r.signature, ec))
    return std::nullopt;
  return r;
}

}  // namespace

// A missing or unreadable directory leaves the iterator at its end and gives an empty list;
// folders come in directory order, and two folders with the same version are both kept.
std::vector<Release> scanReleases(const fs::path& dir) {
  std::vector<Release> releases;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (!entry.is_directory(ec)) continue;
    if (auto r = readRelease(entry.path())) releases.push_back(std::move(*r));
  }
  return releases;
}

// One line per subfolder, "name|size@time|size@time" for release.json then kez.zip, with "-" for a
// file whose size or time cannot be read; sorted so that directory order does not change the
// result.
std::string ReleaseCache::fingerprint() const {
  std::vector<std::string> parts;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir_, ec)) {
    if (!entry.is_directory(ec)) continue;
    std::string part = entry.path().filename().string();
    for (const char* name : {"release.json", "kez.zip"}) {
      const auto file = entry.path() / name;
      const auto size = fs::file_size(file, ec);
      // The write time is read only when the size was; ec left set by either call turns the entry
      // into "-".
      const auto time = ec ? fs::file_time_type{} : fs::last_write_time(file, ec);
      part += '|' + (ec ? std::string("-") : std::to_string(size) + '@' +
                                                  std::to_string(time.time_since_epoch().count()));
    }
    parts.push_back(std::move(part));
  }
  std::sort(parts.begin(), parts.end());
  std::string out;
  for (const auto& part : parts) out += part + '\n';
  return out;
}

std::vector<Release> ReleaseCache::current() {
  std::lock_guard lock(mutex_);
  // Computed on every call, under the lock, so concurrent requests neither scan twice nor see a
  // half-filled list.
  auto now = fingerprint();
  // seen_ starts empty, so the first call scans even when the fingerprint is the empty string of
  // an empty folder.
  if (now != seen_) {
    releases_ = scanReleases(dir_);
    seen_ = std::move(now);
  }
  // Returned by value: a caller's copy is unaffected by a later rescan.
  return releases_;
}

std::optional<Release> newestRelease(const std::vector<Release>& releases) {
  if (releases.empty()) return std::nullopt;
  // max_element keeps the first of equal maxima, so of "1.0" and "1.0.0" the one the scan found
  // first wins.
  return *std::max_element(releases.begin(), releases.end(), [](const Release& a, const Release& b) {
    return versionNumbers(a.version) < versionNumbers(b.version);
  });
}

std::string checkReply(const Release& r, const std::string& baseUrl) {
  // ordered_json keeps insertion order, which puts mandatory last.
  nlohmann::ordered_json json;
  json["version"] = r.version;
  // Built on the dotted version, which is the exact text the package route looks up.
  json["url"] = baseUrl + "/api/sysboot/package/KEZ_ACC/" + r.version + "/kez.zip";
  json["sha256"] = r.sha256;
  json["notes"] = r.notes;
  json["uploadDate"] = r.uploadDate;
  json["releaseDate"] = r.releaseDate;
  json["mandatory"] = r.mandatory;
  // nlohmann never escapes "/", and an object holds each key once. Keys in
  // notes cannot be mistaken for the real ones: its quotes are escaped.
  return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string publicKeyPin(const fs::path& certificatePem) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(certificatePem.c_str(), "rb"), &std::fclose);
  if (!file) throw std::runtime_error("cannot read " + certificatePem.string());
  std::unique_ptr<X509, void (*)(X509*)> cert(PEM_read_X509(file.get(), nullptr, nullptr, nullptr), &X509_free);
  if (!cert) throw std::runtime_error("not a certificate: " + certificatePem.string());
  unsigned char* der = nullptr;
  // With der null, i2d allocates the DER buffer itself; it is released with OPENSSL_free once
  // hashed.
  const int length = i2d_X509_PUBKEY(X509_get_X509_PUBKEY(cert.get()), &der);
  if (length <= 0) throw std::runtime_error("cannot encode the public key");
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digestLength = 0;
  // SHA-256 gives 32 bytes, so the pin is 64 hex digits.
  const bool ok = EVP_Digest(der, static_cast<std::size_t>(length), digest, &digestLength, EVP_sha256(), nullptr) == 1;
  OPENSSL_free(der);
  if (!ok) throw std::runtime_error("cannot hash the public key");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned i = 0; i < digestLength; ++i) {
    hex.push_back(kHex[digest[i] >> 4]);
    hex.push_back(kHex[digest[i] & 15]);
  }
  return hex;
}

namespace {

// The free function is a template argument, so the unique_ptr carries no function pointer.
template <typename T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using File = std::unique_ptr<FILE, int (*)(FILE*)>;

File openFile(const fs::path& path, const char* mode) { return File(std::fopen(path.c_str(), mode), &std::fclose); }

constexpr long kCertificateDays = 397;
// A certificate with this many days or fewer left is reissued by loadTlsIdentity.
constexpr long kRenewDays = 30;

bool endsWithin(X509* cert, long days) {
  // X509_cmp_time returns 1 only when notAfter lies after the limit; -1 (at or before) and 0
  // (error) both count as ending.
  time_t limit = time(nullptr) + days * 86400;
  return X509_cmp_time(X509_get0_notAfter(cert), &limit) <= 0;
}

Cert selfSigned(EVP_PKEY* key) {
  Cert cert(X509_new());
  unsigned char serial[16];
  if (!cert || RAND_bytes(serial, sizeof serial) != 1) throw std::runtime_error("cannot make a certificate");
  // Clearing the top bit of the 128-bit random serial keeps the DER INTEGER positive, as
  // certificate serials must be.
  serial[0] &= 0x7f;
  std::unique_ptr<BIGNUM, Deleter<BIGNUM, BN_free>> bn(BN_bin2bn(serial, sizeof serial, nullptr));
  // The version field counts from 0, so 2 means X.509 v3.
  X509_set_version(cert.get(), 2);
  BN_to_ASN1_INTEGER(bn.get(), X509_get_serialNumber(cert.get()));
  // Valid from a day back, so a client whose clock runs somewhat behind still accepts it.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -86400);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), kCertificateDays * 86400);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("kez_update_server"),
                             -1, -1, 0);
  // Self-signed: issuer and subject are the same name, and the signature below uses the
  // certificate's own key.
  X509_set_issuer_name(cert.get(), name);
  if (!X509_sign(cert.get(), key, EVP_sha256())) throw std::runtime_error("cannot sign the certificate");
  return cert;
}

}  // namespace

void createTlsKey(const fs::path& keyFile) {
  Key key(EVP_EC_gen("P-256"));
  if (!key) throw std::runtime_error("cannot generate a key");
  // O_EXCL refuses an existing file and O_NOFOLLOW a symbolic link; mode 0600 keeps the key to its
  // owner.
  const int fd = ::open(keyFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot create " + keyFile.string() + ": " + std::strerror(errno));
  File file(fdopen(fd, "wb"), &std::fclose);
  // Until fdopen succeeds the descriptor has no FILE to close it, so it is closed by hand.
  if (!file) {
    ::close(fd);
    throw std::runtime_error("cannot write " + keyFile.string());
  }
  // The fsync after the flush puts the key on disk before the call returns.
  if (PEM_write_PrivateKey(file.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1 ||
      std::fflush(file.get()) != 0 || ::fsync(fileno(file.get())) != 0)
    throw std::runtime_error("cannot write " + keyFile.string());
}

TlsIdentity loadTlsIdentity(const fs::path& keyFile, const fs::path& dataDir) {
  Key key;
  // An unopenable file and an unparsable one both leave key null.
  if (File file = openFile(keyFile, "rb")) key.reset(PEM_read_PrivateKey(file.get(), nullptr, nullptr, nullptr));
  if (!key)
    throw std::runtime_error("no TLS key in " + keyFile.string() +
                             " (the updaters pin it, so it is never made on the fly: create it once with "
                             "kez_update_server --create-tls-key FILE)");
  TlsIdentity identity{keyFile, dataDir / "tls-certificate.pem"};
  Cert cert;
  if (File file = openFile(identity.certificate, "rb")) cert.reset(PEM_read_X509(file.get(), nullptr, nullptr, nullptr));
  // The certificate is kept only when it parses, belongs to this key and has more than kRenewDays
  // left.
  if (cert && X509_check_private_key(cert.get(), key.get()) == 1 && !endsWithin(cert.get(), kRenewDays))
    return identity;
  // Renewed on the same key: the pin stays valid.
  cert = selfSigned(key.get());
  std::error_code ec;
  // Errors are ignored here: a directory that could not be made shows up as the open below
  // failing.
  fs::create_directories(dataDir, ec);
  // Written beside the target and renamed over it, so readers find either the old file or the
  // complete new one.
  const fs::path temp = identity.certificate.string() + ".new";
  {
    // A temp file left from an earlier run is removed first, since "wbx" opens only a file that
    // does not exist.
    fs::remove(temp, ec);
    // The block's end closes the file before the rename.
    File file = openFile(temp, "wbx");
    if (!file || PEM_write_X509(file.get(), cert.get()) != 1 || std::fflush(file.get()) != 0)
      throw std::runtime_error("cannot write " + temp.string());
  }
  // Throws on failure, unlike the calls above; on one file system the replacement is atomic.
  fs::rename(temp, identity.certificate);
  return identity;
}

std::string usageText() {
  return "Usage: kez_update_server --releases DIR [--data DIR] [--tls-key FILE] [--listen HOST:PORT]\n"
         "                         [--public-url URL] [--rate BYTES]\n"
         "       kez_update_server --create-tls-key FILE\n"
         "  --releases DIR     one folder per version as scripts/package writes them\n"
         "  --data DIR         where the certificate is kept (default: ~/.local/share/kez_update_server)\n"
         "  --tls-key FILE     the TLS private key the updaters pin; never created or replaced by the server\n"
         "                     (default: DATA/tls-key.pem)\n"
         "  --listen HOST:PORT address to listen on (default 127.0.0.1:7294; port 0 picks a free port)\n"
         "  --public-url URL   base address written into package URLs (default: the listening address)\n"
         "  --rate BYTES       bytes per second per download, to watch the updater's progress (default: unlimited)\n"
         "Prints \"pin: <hex>\" (the updater's KEZ_UPDATE_PIN) and \"listening: <url>\".\n";
}

Options parseOptions(const std::vector<std::string>& args) {
  Options o;
  // A repeated option overwrites the earlier value.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Consumes the next argument, moving i past it, or throws when the option comes last.
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw std::invalid_argument(a + " needs a value");
      return args[++i];
    };
    if (a == "--releases") {
      o.releasesDir = value();
    } else if (a == "--data") {
      o.dataDir = value();
    } else if (a == "--tls-key") {
      o.tlsKey = value();
    } else if (a == "--listen") {
      const std::string& v = value();
      // The last colon splits, so "[::1]:8443" gives host "[::1]" and port 8443; a leading colon,
      // an empty host, is refused.
      const auto colon = v.rfind(':');
      if (colon == std::string::npos || colon == 0) throw std::invalid_argument("--listen takes HOST:PORT");
      o.host = v.substr(0, colon);
      // Brackets of an IPv6 literal are stripped: "[::1]" becomes "::1".
      if (o.host.size() > 2 && o.host.front() == '[' && o.host.back() == ']') o.host = o.host.substr(1, o.host.size() - 2);
      try {
        std::size_t used = 0;
        o.port = std::stoi(v.substr(colon + 1), &used);
        // The whole rest must be the number: "80x" and "" are rejected, as is anything outside 0
        // to 65535; port 0 asks bind for a free port.
        if (used != v.size() - colon - 1 || o.port < 0 || o.port > 65535) throw std::invalid_argument("");
      } catch (const std::exception&) {
        throw std::invalid_argument("--listen: bad port in " + v);
      }
    } else if (a == "--public-url") {
      // Trailing slashes are dropped below, so appending "/api/..." gives a single slash.
      o.publicBase = value();
      while (!o.publicBase.empty() && o.publicBase.back() == '/') o.publicBase.pop_back();
    } else if (a == "--rate") {
      try {
        // Text that stoull cannot read as a number throws and is reported as a bad rate.
        o.rateLimit = std::stoull(value());
      } catch (const std::exception&) {
        throw std::invalid_argument("--rate takes a number of bytes per second");
      }
    } else {
      throw std::invalid_argument("unknown option " + a);
    }
  }
  if (o.releasesDir.empty()) throw std::invalid_argument("--releases is required");
  if (o.dataDir.empty()) {
    // XDG_DATA_HOME wins when set and non-empty; otherwise HOME/.local/share, or ./.local/share
    // without HOME.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    o.dataDir = xdg && *xdg ? fs::path(xdg) / "kez_update_server"
                            : fs::path(home ? home : ".") / ".local" / "share" / "kez_update_server";
  }
  // Set after dataDir so that the default follows --data.
  if (o.tlsKey.empty()) o.tlsKey = o.dataDir / "tls-key.pem";
  return o;
}

// Everything behind UpdateServer; the route handlers capture this and run on the server's worker
// threads.
struct UpdateServer::Impl {
  Options options;
  std::string pin;
  std::unique_ptr<server::Watchdog> watchdog;
  std::unique_ptr<ReleaseCache> releases;
  std::unique_ptr<httplib::SSLServer> server;
  int port = 0;
  // Set by stop(); read by run() and by each content provider before every piece.
  std::atomic<bool> stopped{false};

  // Uses the bound port, so with port 0 the URL names the port actually chosen; bind() must run
  // before any request.
  std::string baseUrl() const {
    if (!options.publicBase.empty()) return options.publicBase;
    const bool v6 = options.host.find(':') != std::string::npos;
    return "https://" + (v6 ? "[" + options.host + "]" : options.host) + ":" + std::to_string(port);
  }

  void log(const std::string& line) const {
    if (options.log) {
      options.log(line);
    } else {
      std::fprintf(stderr, "%s\n", line.c_str());
    }
  }

  void routes() {
    auto& s = *server;
    // As kez_server: a connection that does not deliver its request within
    // the limit is cut, however it trickles its bytes in.
    server::watchTlsHandshakes(*s.ssl_context(), *watchdog);
    // httplib's thread pool is replaced by a WatchedPool of the same size that is handed the
    // watchdog.
    s.new_task_queue = [this] { return new server::WatchedPool(CPPHTTPLIB_THREAD_POOL_COUNT, *watchdog); };
    // Tells the watchdog the handler has started and returns Unhandled so routing goes on to the
    // handlers below.
    s.set_pre_routing_handler([this](const httplib::Request&, httplib::Response&) {
      watchdog->handlerStarted();
      return httplib::Server::HandlerResponse::Unhandled;
    });
    // Read 1 s, write 30 s, at most 20 requests per connection with 5 s idle, and request bodies
    // up to 64 KiB.
    s.set_read_timeout(1);
    s.set_write_timeout(30);
    s.set_keep_alive_max_count(20);
    s.set_keep_alive_timeout(5);
    s.set_payload_max_length(64 * 1024);

    s.Get(R"(/api/sysboot/check/KEZ_ACC/([^/]*))", [this](const httplib::Request&, httplib::Response& res) {
      // The newest release whatever version asks: the updater compares.
      const auto newest = newestRelease(releases->current());
      // No valid release, whatever version was captured: 404 with an empty JSON object.
      if (!newest) {
        res.status = 404;
        res.set_content("{}", "application/json");
        return;
      }
      res.set_content(checkReply(*newest, baseUrl()), "application/json; charset=utf-8");
    });

    // The newest release's signed manifest and its signature, byte for byte as signed.
    s.Get(R"(/api/sysboot/manifest/KEZ_ACC(\.sig)?)", [this](const httplib::Request& req, httplib::Response& res) {
      // Scans the folder directly rather than through the cache.
      const auto newest = newestRelease(scanReleases(options.releasesDir));
      std::ifstream in;
      // Group 1 is ".sig"; its presence picks the signature file.
      if (newest) in.open(req.matches[1].length() ? newest->signature : newest->manifest, std::ios::binary);
      // Also taken when there is no release or the file cannot be opened.
      if (!in) {
        res.status = 404;
        return;
      }
      // The whole file is read into memory and sent unchanged.
      const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      res.set_content(body, req.matches[1].length() ? "application/octet-stream" : "text/plain; charset=utf-8");
    });

    s.Get(R"(/api/sysboot/package/KEZ_ACC/([0-9.+]+)/kez\.zip)", [this](const httplib::Request& req,
                                                                        httplib::Response& res) {
      // The version names a release found by the scan, never a path of its own.
      const std::string version = dotted(req.matches[1]);
      const auto known = releases->current();
      const auto it = std::find_if(known.begin(), known.end(), [&](const Release& r) { return r.version == version; });
      std::error_code ec;
      // Size 0 and a null file stand for an unknown version.
      const auto size = it == known.end() ? 0 : fs::file_size(it->package, ec);
      // Held by shared_ptr because the provider, a copyable callable, outlives this handler and
      // reads the stream once per piece.
      auto file = it == known.end() || ec ? nullptr : std::make_shared<std::ifstream>(it->package, std::ios::binary);
      if (!file || !*file) {
        res.status = 404;
        return;
      }
      const auto rate = options.rateLimit;
      const auto started = std::chrono::steady_clock::now();
      res.set_content_provider(
          static_cast<std::size_t>(size), "application/zip",
          [file, rate, started, this](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            // After stop() the next piece is refused, which ends the transfer.
            if (stopped) return false;
            // With a rate, pieces are rate/20 bytes but at least 1024, about twenty per second:
            // 100000 B/s gives 5000-byte pieces; without one, up to 1 MiB.
            std::vector<char> buffer(std::min<std::size_t>(length, rate ? std::max<std::uint64_t>(rate / 20, 1024) : 1 << 20));
            // Seeks each time, since httplib passes the offset of the piece it wants.
            file->seekg(static_cast<std::streamoff>(offset));
            file->read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            const auto n = static_cast<std::size_t>(file->gcount());
            // A file that shrank below the announced size ends the transfer.
            if (n == 0) return false;
            if (rate) {
              // Each piece is due when offset + n bytes would take that long at the rate: at 1000
              // B/s the first 1024 bytes are sent 1.024 s after the reply began.
              const auto due = started + std::chrono::duration<double>(static_cast<double>(offset + n) / rate);
              std::this_thread::sleep_until(std::chrono::time_point_cast<std::chrono::steady_clock::duration>(due));
            }
            // A failed write, such as to a closed connection, returns false and stops the
            // provider.
            return sink.write(buffer.data(), n);
          });
    });

    // The path is the client's: escaped, so that it cannot forge a line.
    s.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
      // Runs once per reply, so the watchdog learns of each finished reply here.
      watchdog->replied();
      log(server::escapeForLog(req.method) + ' ' + server::escapeForLog(req.path) + ' ' + std::to_string(res.status));
    });
  }
};

// Order matters: routes() needs the server and the watchdog, and the pin is read from the
// certificate that loadTlsIdentity has just kept or rewritten.
UpdateServer::UpdateServer(Options options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  impl_->watchdog = std::make_unique<server::Watchdog>(impl_->options.requestLimit);
  impl_->releases = std::make_unique<ReleaseCache>(impl_->options.releasesDir);
  const auto tls = loadTlsIdentity(impl_->options.tlsKey, impl_->options.dataDir);
  impl_->pin = publicKeyPin(tls.certificate);
  // httplib loads the key and certificate from their paths; a failure shows only in is_valid().
  impl_->server = std::make_unique<httplib::SSLServer>(tls.certificate.c_str(), tls.key.c_str());
  if (!impl_->server->is_valid()) throw std::runtime_error("cannot load the key and certificate");
  impl_->routes();
}

UpdateServer::~UpdateServer() = default;

const std::string& UpdateServer::pin() const { return impl_->pin; }

int UpdateServer::bind() {
  auto& o = impl_->options;
  // Port 0 lets the system choose; the chosen port is kept for baseUrl().
  if (o.port == 0) {
    impl_->port = impl_->server->bind_to_any_port(o.host);
    if (impl_->port <= 0) throw std::runtime_error("cannot listen on " + o.host);
  } else {
    if (!impl_->server->bind_to_port(o.host, o.port))
      throw std::runtime_error("cannot listen on " + o.host + ":" + std::to_string(o.port));
    impl_->port = o.port;
  }
  return impl_->port;
}

// A stop() before run() returns true at once without listening; otherwise listen_after_bind blocks
// until stop() and gives its result.
bool UpdateServer::run() { return impl_->stopped || impl_->server->listen_after_bind(); }

void UpdateServer::stop() {
  // The flag is set first so that running downloads end at their next piece while the server shuts
  // down.
  impl_->stopped = true;
  impl_->server->stop();
}

}  // namespace kez::update_server
