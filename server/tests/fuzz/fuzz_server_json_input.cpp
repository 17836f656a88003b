// The shared readers of request bodies and ids: whatever the bytes, each
// either gives a value or refuses with 400 and a message; a date it gives
// reads back as itself.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "book_dispatch.h"
#include "json_input.h"

namespace {

using kez::server::Refusal;

// Runs one reader and lets it either return or throw a Refusal; a Refusal with any status but 400,
// or with an empty message, aborts so libFuzzer keeps the input. An exception of any other type is
// not caught here and ends the run as well.
template <class F>
void readOrRefuse(F read) {
  try {
    read();
  } catch (const Refusal& refusal) {
    if (refusal.status() != 400 || std::string(refusal.what()).empty()) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kez::server;
  // Bounded by size, not by a terminator, so embedded NUL bytes reach the readers as they are.
  const std::string text(reinterpret_cast<const char*>(data), size);
  readOrRefuse([&] { parseId(text); });
  const auto trimmedOnce = trimmed(text);
  // Trimming must be idempotent: trimming an already trimmed string has to give it back unchanged.
  if (trimmed(trimmedOnce) != trimmedOnce) std::abort();

  nlohmann::json body;
  try {
    // Only a body that parses goes on to the field readers; a refusal here must be a 400, and the
    // input is done.
    body = parseObject(text);
  } catch (const Refusal& refusal) {
    if (refusal.status() != 400) std::abort();
    return 0;
  }
  if (!body.is_object()) std::abort();
  // Every key meets every typed reader, so a value of each JSON kind is also read as each other
  // kind.
  for (const auto& [key, value] : body.items()) {
    const char* name = key.c_str();
    readOrRefuse([&] { requireString(body, name); });
    readOrRefuse([&] { requireString(body, name, 3); });
    readOrRefuse([&] { optionalString(body, name); });
    readOrRefuse([&] { requireInt(body, name); });
    readOrRefuse([&] { optionalInt(body, name, -1); });
    readOrRefuse([&] { requireBool(body, name); });
    readOrRefuse([&] {
      const auto date = optionalLocalDate(body, name, "bad date");
      if (!date) return;
      // The date is wrapped in a fresh object and read again: anything the reader gives must also
      // be a value it accepts and gives back unchanged.
      const nlohmann::json again = {{"d", *date}};
      if (optionalLocalDate(again, "d", "bad date") != date) {
        std::fprintf(stderr, "%s does not read back as itself\n", date->c_str());
        std::abort();
      }
    });
  }
  return 0;
}
