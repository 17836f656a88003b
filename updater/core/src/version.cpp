/*
 * Reads version strings as up to four integers separated by dots and compares them. A '+' counts
 * as a dot, so "1.2+3" reads as 1, 2, 3, 0. Reading stops at the first part that is not an integer
 * preceded by a dot, so the remaining numbers stay 0 and trailing text such as "-beta" is ignored.
 */
#include "updater/version.h"

#include <cctype>
#include <limits>

namespace kez::updater {

std::string normalizeVersion(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '+') c = '.';
  if (out.empty()) out = "0.0.0.0";
  return out;
}

namespace {

bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// One "%d": blanks, an optional sign, at least one digit. Values beyond the
// range of a long long are held at its end rather than wrapping.
bool readInteger(std::string_view text, std::size_t& pos, long long& value) {
  std::size_t p = pos;
  while (p < text.size() && isSpace(text[p])) ++p;
  bool negative = false;
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
  if (p >= text.size() || !isDigit(text[p])) return false;
  constexpr long long kMax = std::numeric_limits<long long>::max();
  long long v = 0;
  for (; p < text.size() && isDigit(text[p]); ++p) {
    const int digit = text[p] - '0';
    // Once another digit would pass the largest long long, v sticks at that maximum; a negative
    // overflow therefore ends at its negation.
    v = v > (kMax - digit) / 10 ? kMax : v * 10 + digit;
  }
  value = negative ? -v : v;
  pos = p;
  return true;
}

}  // namespace

VersionNumbers parseVersion(std::string_view raw) {
  std::string text(raw);
  for (char& c : text)
    if (c == '+') c = '.';
  VersionNumbers numbers{0, 0, 0, 0};
  std::size_t pos = 0;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (i > 0) {
      if (pos >= text.size() || text[pos] != '.') break;
      ++pos;
    }
    if (!readInteger(text, pos, numbers[i])) break;
  }
  return numbers;
}

bool isNewerVersion(std::string_view server, std::string_view local) {
  return parseVersion(server) > parseVersion(local);
}

}  // namespace kez::updater
