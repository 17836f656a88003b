// The routes of vouchers and the voucher journal: bodies, path parts and query parameters.

#include "areas.h"
#include "fuzz_routes.h"

KEZ_FUZZ_ROUTES(kez::server::voucherArea(), kez::server::voucherReportArea())
