#include "datamodel/accounting_voucher.h"
#include "fuzz_record.h"

KEZ_FUZZ_RECORD(AccountingVoucher)
