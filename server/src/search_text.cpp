#include "search_text.h"

namespace kez::server {

namespace {

// Reads one code point at `i`, moving past it; malformed input reads as U+FFFD
// and moves one byte.
char32_t next(std::string_view s, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = byte(i);
  if (c < 0x80) {
    ++i;
    return c;
  }
  int length = 0;
  char32_t cp = 0;
  if ((c & 0xE0) == 0xC0) {
    length = 2;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    length = 3;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    length = 4;
    cp = c & 0x07;
  } else {
    ++i;
    return 0xFFFD;
  }
  if (i + static_cast<std::size_t>(length) > s.size()) {
    ++i;
    return 0xFFFD;
  }
  for (int k = 1; k < length; ++k) {
    const unsigned char cc = byte(i + static_cast<std::size_t>(k));
    if ((cc & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (cc & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += static_cast<std::size_t>(length);
  return cp;
}

void append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool isBlank(char32_t cp) {
  return cp == ' ' || cp == '\t' || cp == '\n' || cp == '\r' || cp == '\f' || cp == '\v' || cp == 0x00A0;
}

}  // namespace

std::string searchNormal(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool pendingSpace = false;
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = next(text, i);
    if (cp == 0x200C || cp == 0x0640) continue;  // ZWNJ, tatweel
    if (isBlank(cp)) {
      pendingSpace = !out.empty();
      continue;
    }
    if (cp < 0x20 || cp == 0x7F) continue;  // other control characters
    if (cp == 0x064A) cp = 0x06CC;                                  // Arabic yeh → Persian yeh
    else if (cp == 0x0643) cp = 0x06A9;                             // Arabic kaf → Persian kaf
    else if (cp >= 0x06F0 && cp <= 0x06F9) cp = '0' + (cp - 0x06F0);  // Persian digits
    else if (cp >= 0x0660 && cp <= 0x0669) cp = '0' + (cp - 0x0660);  // Arabic-Indic digits
    else if (cp >= 'A' && cp <= 'Z') cp = cp - 'A' + 'a';
    if (pendingSpace) out += ' ';
    pendingSpace = false;
    append(out, cp);
  }
  return out;
}

std::string searchColumn(std::initializer_list<std::string_view> texts) {
  std::string out;
  bool first = true;
  for (auto text : texts) {
    if (!first) out += '\n';
    first = false;
    out += searchNormal(text);
  }
  return out;
}

std::string containsPattern(std::string_view normalisedQuery) {
  std::string out = "%";
  for (char c : normalisedQuery) {
    if (c == '%' || c == '_' || c == '\\') out += '\\';
    out += c;
  }
  out += '%';
  return out;
}

bool holdsTrigram(std::string_view normalisedQuery) {
  std::size_t characters = 0;
  for (char c : normalisedQuery) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return characters >= 3;
}

std::string containsPhrase(std::string_view normalisedQuery) {
  std::string out = "\"";
  for (char c : normalisedQuery) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + '"';
}

}  // namespace kez::server
