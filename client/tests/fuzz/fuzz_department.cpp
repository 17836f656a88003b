#include "datamodel/department.h"
#include "fuzz_record.h"

KEZ_FUZZ_RECORD(Department)
