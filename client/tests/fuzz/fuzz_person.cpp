#include "datamodel/person.h"
#include "fuzz_record.h"

// A person is written under other keys than it is read from.
KEZ_FUZZ_RECORD(Person, false)
