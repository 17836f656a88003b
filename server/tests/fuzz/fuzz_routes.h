#pragma once

// libFuzzer over the server's request readers: an input is a request,
//
//   METHOD target\n
//   Header: value\n   (any number, then a blank line; or none and no blank line)
//   body
//
// (target: the path and query as sent), served in process by the routes of
// the areas under test, as a signed-in user of a small company, through the
// same tenant resolution and handler as over HTTPS, in a transaction that is
// always rolled back. Whatever the bytes, a route either answers or refuses
// with a 4xx status and a message: an exception of any other kind (which the
// server would answer with 500) or a sanitizer report stops the run.
//
// The corpus is seeded with each route's sample request (the one the
// cross-tenant tests send), written into the first corpus folder on start.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "http_api.h"

namespace kez::fuzz {

// Sets up the company and the routes of `areas`; writes the seeds.
void setUp(int* argc, char*** argv, std::vector<server::Area> areas);
// Serves one input; aborts on a finding.
void serve(const std::uint8_t* data, std::size_t size);

}  // namespace kez::fuzz

#define KEZ_FUZZ_ROUTES(...)                                                             \
  extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {                         \
    kez::fuzz::setUp(argc, argv, {__VA_ARGS__});                                         \
    return 0;                                                                            \
  }                                                                                      \
  extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {    \
    kez::fuzz::serve(data, size);                                                        \
    return 0;                                                                            \
  }
