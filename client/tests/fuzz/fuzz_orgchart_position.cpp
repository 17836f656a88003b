#include "datamodel/orgchart_position.h"
#include "fuzz_record.h"

KEZ_FUZZ_RECORD(OrgChartPosition)
