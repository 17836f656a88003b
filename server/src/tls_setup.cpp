#include "tls_setup.h"

#include <cstdio>
#include <memory>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdexcept>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kez::server {

namespace {

namespace fs = std::filesystem;

constexpr long kDay = 24 * 60 * 60;
constexpr long kCaDays = 3650;
constexpr long kServerDays = 825;
constexpr long kRenewBeforeDays = 30;

struct Free {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
  void operator()(X509* p) const { X509_free(p); }
  void operator()(X509_EXTENSION* p) const { X509_EXTENSION_free(p); }
  void operator()(BIGNUM* p) const { BN_free(p); }
  void operator()(FILE* p) const { std::fclose(p); }
};
template <typename T>
using Owned = std::unique_ptr<T, Free>;

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error("TLS setup: " + what); }

Owned<EVP_PKEY> newKey() {
  Owned<EVP_PKEY> key(EVP_EC_gen("P-256"));
  if (!key) fail("cannot generate a key");
  return key;
}

void addExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  Owned<X509_EXTENSION> ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
  if (!ext || !X509_add_ext(cert, ext.get(), -1)) fail("cannot add extension " + std::string(value));
}

Owned<X509> newCertificate(EVP_PKEY* key, const char* commonName, long days) {
  Owned<X509> cert(X509_new());
  if (!cert) fail("out of memory");
  X509_set_version(cert.get(), 2);
  unsigned char serial[16];
  if (RAND_bytes(serial, sizeof serial) != 1) fail("no random bytes");
  serial[0] &= 0x7f;
  Owned<BIGNUM> bn(BN_bin2bn(serial, sizeof serial, nullptr));
  if (!bn || !BN_to_ASN1_INTEGER(bn.get(), X509_get_serialNumber(cert.get()))) fail("cannot set serial");
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -kDay);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), days * kDay);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("kez_server"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  return cert;
}

// Written to a temporary file, flushed to the disk and renamed, and the
// folder flushed too: a crash leaves the old file or the new one, never a torn one.
template <typename Write>
void writeDurably(const fs::path& path, mode_t mode, Write write) {
  const auto tmp = path.string() + ".tmp";
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) fail("cannot write " + tmp);
  ::fchmod(fd, mode);
  Owned<FILE> file(fdopen(fd, "wb"));
  if (!file) {
    ::close(fd);
    fail("cannot write " + tmp);
  }
  if (!write(file.get()) || std::fflush(file.get()) != 0 || ::fsync(fileno(file.get())) != 0) {
    fail("cannot write " + tmp);
  }
  file.reset();
  fs::rename(tmp, path);
  const int dir = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

void writePrivate(const fs::path& path, EVP_PKEY* key) {
  writeDurably(path, 0600, [key](FILE* file) {
    return PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
  });
}

void writeCertificate(const fs::path& path, X509* cert) {
  writeDurably(path, 0644, [cert](FILE* file) { return PEM_write_X509(file, cert) == 1; });
}

Owned<X509> readCertificate(const fs::path& path) {
  Owned<FILE> file(std::fopen(path.c_str(), "rb"));
  if (!file) return nullptr;
  return Owned<X509>(PEM_read_X509(file.get(), nullptr, nullptr, nullptr));
}

Owned<EVP_PKEY> readKey(const fs::path& path) {
  Owned<FILE> file(std::fopen(path.c_str(), "rb"));
  if (!file) return nullptr;
  return Owned<EVP_PKEY>(PEM_read_PrivateKey(file.get(), nullptr, nullptr, nullptr));
}

bool endsWithin(X509* cert, long days) {
  time_t limit = time(nullptr) + days * kDay;
  return X509_cmp_time(X509_get0_notAfter(cert), &limit) <= 0;
}

}  // namespace

TlsFiles ensureTls(const fs::path& dataDir) {
  const auto dir = dataDir / "tls";
  if (!fs::exists(dir)) {
    fs::create_directories(dir);
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace);
  }
  TlsFiles files{dir / "ca.crt", dir / "server.crt", dir / "server.key"};
  const auto caKeyPath = dir / "ca.key";

  auto caCert = readCertificate(files.caCertificate);
  auto caKey = readKey(caKeyPath);
  bool newCa = false;
  // A key that does not belong to its certificate (a torn earlier write) is
  // replaced like a missing one.
  if (!caCert || !caKey || X509_check_private_key(caCert.get(), caKey.get()) != 1 ||
      endsWithin(caCert.get(), kServerDays)) {
    caKey = newKey();
    caCert = newCertificate(caKey.get(), "kez_server local certificate authority", kCaDays);
    X509_set_issuer_name(caCert.get(), X509_get_subject_name(caCert.get()));
    addExtension(caCert.get(), caCert.get(), NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
    addExtension(caCert.get(), caCert.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    addExtension(caCert.get(), caCert.get(), NID_subject_key_identifier, "hash");
    if (!X509_sign(caCert.get(), caKey.get(), EVP_sha256())) fail("cannot sign the authority");
    writePrivate(caKeyPath, caKey.get());
    writeCertificate(files.caCertificate, caCert.get());
    newCa = true;
  }

  auto serverCert = readCertificate(files.certificate);
  auto serverKey = readKey(files.privateKey);
  if (newCa || !serverCert || !serverKey || X509_check_private_key(serverCert.get(), serverKey.get()) != 1 ||
      X509_check_ip_asc(serverCert.get(), "::1", 0) != 1 || endsWithin(serverCert.get(), kRenewBeforeDays) ||
      X509_check_issued(caCert.get(), serverCert.get()) != X509_V_OK) {
    serverKey = newKey();
    serverCert = newCertificate(serverKey.get(), "localhost", kServerDays);
    X509_set_issuer_name(serverCert.get(), X509_get_subject_name(caCert.get()));
    addExtension(serverCert.get(), caCert.get(), NID_basic_constraints, "critical,CA:FALSE");
    addExtension(serverCert.get(), caCert.get(), NID_key_usage, "critical,digitalSignature,keyEncipherment");
    addExtension(serverCert.get(), caCert.get(), NID_ext_key_usage, "serverAuth");
    addExtension(serverCert.get(), caCert.get(), NID_subject_alt_name, "IP:127.0.0.1,IP:::1,DNS:localhost");
    addExtension(serverCert.get(), caCert.get(), NID_subject_key_identifier, "hash");
    addExtension(serverCert.get(), caCert.get(), NID_authority_key_identifier, "keyid:always");
    if (!X509_sign(serverCert.get(), caKey.get(), EVP_sha256())) fail("cannot sign the server certificate");
    writePrivate(files.privateKey, serverKey.get());
    writeCertificate(files.certificate, serverCert.get());
  }
  return files;
}

}  // namespace kez::server
