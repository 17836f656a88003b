#include "datamodel/orgchart_position.h"
#include "fuzz_record.h"

// Holds persons, which are written under other keys than they are read from.
KEZ_FUZZ_RECORD(OrgChartPosition, false)
