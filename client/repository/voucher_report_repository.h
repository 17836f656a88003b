#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <memory>

#include "datamodel/accounting_voucher.h"
#include "datamodel/json_write.h"

class ApiClient;

// The body (and, for proxies that drop a GET body, the query) of the monthly
// tax file request.
struct MonthlyTaxFileRequest {
    QDateTime fromDate;
    QDateTime toDate;
    int yearID = 0;
    bool preview = false;
    void writeJson(JsonWriter& out) const;
};

// The calls behind the voucher print and the voucher journal.
class VoucherReportRepository {
public:
    explicit VoucherReportRepository(std::shared_ptr<ApiClient> api);

    // GET "/api/accvoucher/refresh/<id>/<fiscal year>/<size>/<page>": the
    // voucher with one page of its lines. Throws with a text for the user when
    // the server refuses, fails or answers no voucher.
    QCoro::Task<AccountingVoucher> linesPage(int voucherID, int fiscalYearID, int pageSize, int pageNumber);
    // GET "/api/accvoucherreport/monthlytaxfile": the certified vouchers of
    // the range with their lines. Throws with a text for the user on any
    // refusal or failure.
    QCoro::Task<QList<std::shared_ptr<AccountingVoucher>>> monthlyTaxFile(MonthlyTaxFileRequest request);

private:
    std::shared_ptr<ApiClient> api_;
};
