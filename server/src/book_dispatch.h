#pragma once

#include "http_api.h"

namespace kez::server {

// The tenant a bookkeeping request addresses and the caller's standing there.
// Throws a Refusal: 400 when no tenant can be told, 404 for an object that is
// missing or belongs to a tenant the caller does not reach, 403 for a tenant
// named twice differently, a tenant without an active position of the caller,
// or a route permission the caller's positions there do not grant.
Scope resolveScope(RequestContext& ctx, const Route& route);

// A decimal id of the path or a header; a 400 refusal otherwise.
long long parseId(const std::string& text);
// The path part `index` of a bookkeeping request read as an id.
long long pathId(const BookContext& book, std::size_t index);
// {succeded, message: "", obj}.
Reply entityReply(Json obj, bool succeded = true);

}  // namespace kez::server
