#include "datamodel/tenant_material.h"
#include "fuzz_record.h"

KEZ_FUZZ_RECORD(TenantMaterial)
