#pragma once

// Typed reading of request bodies. Every failure is a 400 refusal naming the
// key, so that all endpoints answer bad input alike.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace kez::server {

nlohmann::json parseObject(const std::string& text);
std::string requireString(const nlohmann::json& object, const char* key, std::size_t maxLength = 1000);
long long requireInt(const nlohmann::json& object, const char* key);
// A text that may be missing or null (read as "").
std::string optionalString(const nlohmann::json& object, const char* key, std::size_t maxLength = 1000);
bool requireBool(const nlohmann::json& object, const char* key);
// A local date-time without a zone (`2024-03-20T00:00:00`, up to six fraction
// digits), written back as the server stores it, with milliseconds, which
// orders as text. Missing or null: none; anything else that is not such a
// date: a 400 refusal with `badDate`.
std::optional<std::string> optionalLocalDate(const nlohmann::json& object, const char* key, const char* badDate);
// Removes blanks at both ends (ASCII white space).
std::string trimmed(const std::string& text);

}  // namespace kez::server
