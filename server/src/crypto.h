#pragma once

#include <string>
#include <string_view>

#include "settings.h"

namespace kez::server {

// Must run once before any other call here; throws when libsodium cannot start.
void initCrypto();

// argon2id in libsodium's self-describing string form (salt and cost inside).
std::string hashPassword(std::string_view password, const Settings& settings);
bool verifyPassword(const std::string& hash, std::string_view password);

// 32 random bytes as URL-safe base64: what a client holds.
std::string newToken();
// What the database holds for a token: BLAKE2b-256 in hex. Tokens carry 256
// bits of randomness, so a fast hash is enough.
std::string tokenHash(std::string_view token);

// A password for the demo user, letters and digits only so it can be typed.
std::string randomPassword(std::size_t length = 16);

}  // namespace kez::server
