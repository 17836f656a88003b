#include "datamodel/tenant_material.h"
#include "fuzz_record.h"

// Holds persons, which are written under other keys than they are read from.
KEZ_FUZZ_RECORD(TenantMaterial, false)
