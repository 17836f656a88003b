// Goods and services: bodies, path parts and query parameters.

#include "areas.h"
#include "fuzz_routes.h"

KEZ_FUZZ_ROUTES(kez::server::materialArea())
