#pragma once

#include <soci/soci.h>

#include <optional>

#include "http_api.h"

namespace kez::server {

// A nullable column read or written through an indicator.
template <typename T>
struct Nullable {
  T value{};
  soci::indicator ind = soci::i_null;
  std::optional<T> get() const { return ind == soci::i_ok ? std::optional<T>(value) : std::nullopt; }
  static Nullable of(const std::optional<T>& v) {
    Nullable n;
    if (v) {
      n.value = *v;
      n.ind = soci::i_ok;
    }
    return n;
  }
  Json json() const { return ind == soci::i_ok ? Json(value) : Json(nullptr); }
};

}  // namespace kez::server
