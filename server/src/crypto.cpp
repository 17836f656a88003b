#include "crypto.h"

#include <sodium.h>
#include <stdexcept>
#include <vector>

namespace kez::server {

void initCrypto() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}

std::string hashPassword(std::string_view password, const Settings& settings) {
  const auto ops = settings.argon2OpsLimit ? settings.argon2OpsLimit
                                           : static_cast<unsigned long long>(crypto_pwhash_OPSLIMIT_INTERACTIVE);
  const auto mem = settings.argon2MemLimit ? settings.argon2MemLimit
                                           : static_cast<std::size_t>(crypto_pwhash_MEMLIMIT_INTERACTIVE);
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str_alg(out, password.data(), password.size(), ops, mem,
                            crypto_pwhash_ALG_ARGON2ID13) != 0) {
    throw std::runtime_error("password hashing ran out of memory");
  }
  return out;
}

bool verifyPassword(const std::string& hash, std::string_view password) {
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

std::string newToken() {
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  constexpr int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
  std::vector<char> text(sodium_base64_ENCODED_LEN(sizeof bytes, variant));
  sodium_bin2base64(text.data(), text.size(), bytes, sizeof bytes, variant);
  sodium_memzero(bytes, sizeof bytes);
  return text.data();
}

std::string tokenHash(std::string_view token) {
  unsigned char digest[32];
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(token.data()),
                     token.size(), nullptr, 0);
  char hex[sizeof digest * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

std::string randomPassword(std::size_t length) {
  static constexpr char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
  std::string out;
  out.reserve(length);
  for (std::size_t i = 0; i < length; ++i) {
    out.push_back(alphabet[randombytes_uniform(sizeof alphabet - 1)]);
  }
  return out;
}

}  // namespace kez::server
