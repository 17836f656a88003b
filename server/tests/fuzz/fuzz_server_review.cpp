// The account browse and the balance sheet layout: bodies and the book header.

#include "areas.h"
#include "fuzz_routes.h"

KEZ_FUZZ_ROUTES(kez::server::reviewArea())
