#pragma once

// One function per area of the REST contract, each in its own file.

#include "http_api.h"

namespace kez::server {

Area authArea();  // auth_area.cpp: sign-up, tenant, sign-in, tokens, roles, permissions

}  // namespace kez::server
