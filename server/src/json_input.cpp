#include "json_input.h"

#include <limits>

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

long long optionalInt(const nlohmann::json& object, const char* key, long long fallback) {
  const auto* value = find(object, key);
  if (!value || value->is_null()) return fallback;
  return requireInt(object, key);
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

}  // namespace kez::server
