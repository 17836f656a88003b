#include "datamodel/material_or_service.h"
#include "fuzz_record.h"

KEZ_FUZZ_RECORD(MaterialOrService)
