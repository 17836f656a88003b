/*
 * Hooks a Watchdog into an OpenSSL context through the context's app data, so each handshake start
 * registers the connection's socket on the worker serving it; also escapes text bound for log
 * lines.
 */
#include "watchdog.h"

#include <cstdio>

namespace kez::server {

namespace {

void tlsInfo(const SSL* ssl, int where, int) {
  if (!(where & SSL_CB_HANDSHAKE_START)) return;
  auto* watchdog = static_cast<Watchdog*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl)));
  if (watchdog) watchdog->connectionStarted(SSL_get_fd(ssl));
}

}  // namespace

void watchTlsHandshakes(SSL_CTX& ctx, Watchdog& watchdog) {
  SSL_CTX_set_app_data(&ctx, &watchdog);
  SSL_CTX_set_info_callback(&ctx, tlsInfo);
}

std::string escapeForLog(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    // Bytes from 0x80 up pass unchanged, so UTF-8 text stays readable; escaping the backslash too
    // means every \x in the output came from here.
    if (c < 0x20 || c == 0x7f || c == '\\') {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace kez::server
