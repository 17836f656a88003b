#include "datamodel/audit_trail.h"
#include "fuzz_record.h"

KEZ_FUZZ_RECORD(AuditRecord, true)
