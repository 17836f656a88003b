#pragma once

// Typed reading of request bodies. Every failure is a 400 refusal naming the
// key, so that all endpoints answer bad input alike.

#include <nlohmann/json.hpp>
#include <string>

namespace kez::server {

nlohmann::json parseObject(const std::string& text);
std::string requireString(const nlohmann::json& object, const char* key, std::size_t maxLength = 1000);
long long requireInt(const nlohmann::json& object, const char* key);
// A text that may be missing or null (read as "").
std::string optionalString(const nlohmann::json& object, const char* key, std::size_t maxLength = 1000);
// An integer that may be missing or null (read as `fallback`).
long long optionalInt(const nlohmann::json& object, const char* key, long long fallback);
bool requireBool(const nlohmann::json& object, const char* key);
// Removes blanks at both ends (ASCII white space).
std::string trimmed(const std::string& text);

}  // namespace kez::server
