#pragma once

// "چاپ" and "اکسل" of the voucher form: the voucher on show is fetched page by
// page and printed or exported by a generator the form owns; what failed is
// shown on the form.

#include <memory>

#include "reports/report_files.h"

class AccountingVoucherFormScreen;
class VoucherReportGenerator;
class VoucherReportRepository;

// Returns the form's generator (owned by the form). `opener` replaces the
// system's viewer (tests).
VoucherReportGenerator* attachVoucherReports(AccountingVoucherFormScreen* form,
                                             std::shared_ptr<VoucherReportRepository> repository,
                                             ReportFiles::Opener opener = {});
