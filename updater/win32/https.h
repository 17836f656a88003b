#pragma once
// HTTPS GET through WinHTTP, accepted only when the server's certificate
// carries the pinned public key.

// clang-format off
#include <windows.h>  // first: the other system headers need it
// clang-format on

#include <wincrypt.h>

#include "updater/platform.h"

namespace kez::win32 {

// SHA-256 of the DER of the certificate's SubjectPublicKeyInfo.
updater::Sha256Digest publicKeyPin(PCCERT_CONTEXT certificate);

updater::HttpResult pinnedGet(const updater::HttpTarget& target, const std::string& path,
                              const updater::HttpTimeouts& timeouts, updater::HttpReceiver& receiver);

}  // namespace kez::win32
