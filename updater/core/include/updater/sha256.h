#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace kez::updater {

using Sha256Digest = std::array<std::uint8_t, 32>;

// An incremental SHA-256. Each platform may hand out a faster one (BCrypt,
// OpenSSL); PortableSha256 is the plain implementation every platform can use.
class Sha256Hasher {
 public:
  virtual ~Sha256Hasher() = default;
  virtual void update(std::span<const std::byte> bytes) = 0;
  // Ends the digest; the hasher is not used afterwards.
  virtual Sha256Digest finish() = 0;
};

class PortableSha256 final : public Sha256Hasher {
 public:
  PortableSha256();
  void update(std::span<const std::byte> bytes) override;
  Sha256Digest finish() override;

 private:
  void block(const std::uint8_t* p);
  std::array<std::uint32_t, 8> state_;
  std::array<std::uint8_t, 64> buffer_{};
  std::size_t buffered_ = 0;
  std::uint64_t total_ = 0;
};

// Lower-case hexadecimal.
std::string toHex(std::span<const std::uint8_t> bytes);

// True when `expectedHex` is the digest's 64 hexadecimal digits, in either case.
// An empty or malformed text never matches.
bool digestMatches(std::string_view expectedHex, const Sha256Digest& digest);

}  // namespace kez::updater
