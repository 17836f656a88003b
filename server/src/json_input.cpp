#include "json_input.h"

#include <cstdio>
#include <limits>
#include <regex>

#include "http_api.h"
#include "messages.h"

namespace kez::server {

namespace {

[[noreturn]] void badField(const char* key) {
  throw Refusal(400, std::string(msg::kBadFieldPrefix) + key + msg::kBadFieldSuffix);
}

const nlohmann::json* find(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

}  // namespace

nlohmann::json parseObject(const std::string& text) {
  auto json = nlohmann::json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) throw Refusal(400, msg::kMalformedJson);
  return json;
}

std::string requireString(const nlohmann::json& object, const char* key, std::size_t maxLength) {
  const auto* value = find(object, key);
  if (!value || !value->is_string()) badField(key);
  const auto& text = value->get_ref<const std::string&>();
  if (text.size() > maxLength) throw Refusal(400, msg::kTooLong);
  return text;
}

long long requireInt(const nlohmann::json& object, const char* key) {
  const auto* value = find(object, key);
  // A number written with a fraction or exponent is not an integer, even 7.0.
  if (!value) badField(key);
  if (value->is_number_integer() && !value->is_number_unsigned()) return value->get<long long>();
  if (value->is_number_unsigned() &&
      value->get<unsigned long long>() <= static_cast<unsigned long long>(std::numeric_limits<long long>::max())) {
    return static_cast<long long>(value->get<unsigned long long>());
  }
  badField(key);
}

std::string optionalString(const nlohmann::json& object, const char* key, std::size_t maxLength) {
  const auto* value = find(object, key);
  if (!value || value->is_null()) return {};
  return requireString(object, key, maxLength);
}

bool requireBool(const nlohmann::json& object, const char* key) {
  const auto* value = find(object, key);
  if (!value || !value->is_boolean()) badField(key);
  return value->get<bool>();
}

std::string trimmed(const std::string& text) {
  const char* blanks = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

namespace {

bool leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace

std::optional<std::string> optionalLocalDate(const nlohmann::json& object, const char* key, const char* badDate) {
  const auto* value = find(object, key);
  if (!value || value->is_null()) return std::nullopt;
  if (!value->is_string()) throw Refusal(400, badDate);
  static const std::regex form(R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.(\d{1,6}))?$)");
  std::smatch m;
  const auto& text = value->get_ref<const std::string&>();
  if (!std::regex_match(text, m, form)) throw Refusal(400, badDate);
  const int y = std::stoi(m[1]), mo = std::stoi(m[2]), d = std::stoi(m[3]);
  const int h = std::stoi(m[4]), mi = std::stoi(m[5]), s = std::stoi(m[6]);
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > days[mo - 1] + (mo == 2 && leap(y) ? 1 : 0) || h > 23 || mi > 59 ||
      s > 59) {
    throw Refusal(400, badDate);
  }
  std::string millis = m[7].matched ? m[7].str() : "";
  millis = (millis + "000").substr(0, 3);
  char out[96];
  std::snprintf(out, sizeof out, "%04d-%02d-%02dT%02d:%02d:%02d.%s", y, mo, d, h, mi, s, millis.c_str());
  return std::string(out);
}

}  // namespace kez::server
