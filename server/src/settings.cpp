#include "settings.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sodium.h>
#include <stdexcept>
#include <string>

namespace kez::server {

std::int64_t systemNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

namespace {

std::int64_t positive(const nlohmann::json& value, const std::string& key, std::int64_t min) {
  if (!value.is_number_integer() || value.get<std::int64_t>() < min) {
    throw std::runtime_error("settings.json: " + key + " must be an integer of at least " +
                             std::to_string(min));
  }
  return value.get<std::int64_t>();
}

}  // namespace

Settings loadSettings(const std::filesystem::path& dataDir) {
  Settings settings;
  const auto file = dataDir / "settings.json";
  std::ifstream in(file);
  if (!in) return settings;
  nlohmann::json json;
  try {
    in >> json;
  } catch (const nlohmann::json::exception& e) {
    throw std::runtime_error("settings.json is not valid JSON: " + std::string(e.what()));
  }
  if (!json.is_object()) throw std::runtime_error("settings.json must hold a JSON object");
  for (const auto& [key, value] : json.items()) {
    if (key == "accessTokenSeconds") {
      settings.accessTokenLifetime = std::chrono::seconds(positive(value, key, 1));
    } else if (key == "refreshTokenSeconds") {
      settings.refreshTokenLifetime = std::chrono::seconds(positive(value, key, 1));
    } else if (key == "sessionMaxSeconds") {
      settings.sessionMaxLifetime = std::chrono::seconds(positive(value, key, 60));
    } else if (key == "registrationTokenSeconds") {
      settings.registrationTokenLifetime = std::chrono::seconds(positive(value, key, 1));
    } else if (key == "failedSignInsPerUser") {
      settings.failedSignInsPerUser = static_cast<int>(positive(value, key, 1));
    } else if (key == "failedSignInsPerAddress") {
      settings.failedSignInsPerAddress = static_cast<int>(positive(value, key, 1));
    } else if (key == "failedSignInWindowSeconds") {
      settings.failedSignInWindow = std::chrono::seconds(positive(value, key, 1));
    } else if (key == "database") {
      if (!value.is_string()) throw std::runtime_error("settings.json: database must be a text");
      settings.database = value.get<std::string>();
    } else if (key == "argon2OpsLimit") {
      settings.argon2OpsLimit = static_cast<unsigned long long>(
          positive(value, key, static_cast<std::int64_t>(crypto_pwhash_OPSLIMIT_MIN)));
    } else if (key == "argon2MemLimitBytes") {
      settings.argon2MemLimit = static_cast<std::size_t>(
          positive(value, key, static_cast<std::int64_t>(crypto_pwhash_MEMLIMIT_MIN)));
    } else if (key == "maxBodyBytes") {
      settings.maxBodyBytes = static_cast<std::size_t>(positive(value, key, 1024));
    } else if (key == "backupEveryHours") {
      settings.backupInterval = std::chrono::hours(positive(value, key, 0));
    } else if (key == "backupKeep") {
      settings.backupKeep = static_cast<int>(positive(value, key, 1));
    } else if (key == "backupPassphraseFile") {
      if (!value.is_string() || value.get<std::string>().empty()) {
        throw std::runtime_error("settings.json: backupPassphraseFile must be a file name");
      }
      settings.backupPassphraseFile = value.get<std::string>();
    } else if (key == "threads") {
      settings.threads = static_cast<int>(positive(value, key, 2));
    } else {
      throw std::runtime_error("settings.json: unknown key " + key);
    }
  }
  return settings;
}

}  // namespace kez::server
