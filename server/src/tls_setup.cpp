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
#include <sys/stat.h>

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

void writePrivate(const fs::path& path, EVP_PKEY* key) {
  const auto tmp = path.string() + ".tmp";
  const mode_t old = umask(077);
  Owned<FILE> file(std::fopen(tmp.c_str(), "wb"));
  umask(old);
  if (!file) fail("cannot write " + tmp);
  if (!PEM_write_PrivateKey(file.get(), key, nullptr, nullptr, 0, nullptr, nullptr)) fail("cannot write key");
  file.reset();
  fs::rename(tmp, path);
}

void writeCertificate(const fs::path& path, X509* cert) {
  const auto tmp = path.string() + ".tmp";
  Owned<FILE> file(std::fopen(tmp.c_str(), "wb"));
  if (!file) fail("cannot write " + tmp);
  if (!PEM_write_X509(file.get(), cert)) fail("cannot write certificate");
  file.reset();
  fs::rename(tmp, path);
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
  fs::create_directories(dir);
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace);
  TlsFiles files{dir / "ca.crt", dir / "server.crt", dir / "server.key"};
  const auto caKeyPath = dir / "ca.key";

  auto caCert = readCertificate(files.caCertificate);
  auto caKey = readKey(caKeyPath);
  bool newCa = false;
  if (!caCert || !caKey || endsWithin(caCert.get(), kServerDays)) {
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
  if (newCa || !serverCert || !serverKey || endsWithin(serverCert.get(), kRenewBeforeDays) ||
      X509_check_issued(caCert.get(), serverCert.get()) != X509_V_OK) {
    serverKey = newKey();
    serverCert = newCertificate(serverKey.get(), "localhost", kServerDays);
    X509_set_issuer_name(serverCert.get(), X509_get_subject_name(caCert.get()));
    addExtension(serverCert.get(), caCert.get(), NID_basic_constraints, "critical,CA:FALSE");
    addExtension(serverCert.get(), caCert.get(), NID_key_usage, "critical,digitalSignature,keyEncipherment");
    addExtension(serverCert.get(), caCert.get(), NID_ext_key_usage, "serverAuth");
    addExtension(serverCert.get(), caCert.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    addExtension(serverCert.get(), caCert.get(), NID_subject_key_identifier, "hash");
    addExtension(serverCert.get(), caCert.get(), NID_authority_key_identifier, "keyid:always");
    if (!X509_sign(serverCert.get(), caKey.get(), EVP_sha256())) fail("cannot sign the server certificate");
    writePrivate(files.privateKey, serverKey.get());
    writeCertificate(files.certificate, serverCert.get());
  }
  return files;
}

}  // namespace kez::server
