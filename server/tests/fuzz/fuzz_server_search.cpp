// The search of every record kind: its path parts (page, text, id) and query parameters.

#include "areas.h"
#include "fuzz_routes.h"

KEZ_FUZZ_ROUTES(kez::server::searchArea())
