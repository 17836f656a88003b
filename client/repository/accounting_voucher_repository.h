#pragma once

#include <QCoroTask>
#include <QUrlQuery>
#include <memory>

#include "datamodel/accounting_voucher.h"
#include "datamodel/accounting_voucher_line.h"
#include "datamodel/pasted_lines.h"
#include "repository/form_reply.h"

class ApiClient;

// The four values that name a voucher for a void or a certification.
struct VoucherKey {
    int voucherID = 0;
    int fiscalYearID = 0;
    int pointID = 0;
    int tenantID = 0;
    friend bool operator==(const VoucherKey&, const VoucherKey&) = default;
};

// The voucher calls of the server. Calls answered with a voucher or none
// throw an ApiFailure carrying the server's message (or the voucher
// fallback text) for any status but 200.
class AccountingVoucherRepository {
public:
    using Reply = FormReply<AccountingVoucher>;
    using Voucher = std::shared_ptr<AccountingVoucher>;

    explicit AccountingVoucherRepository(std::shared_ptr<ApiClient> api);

    // GET "/api/accvoucher/create/<fy>": a prepared voucher, or none.
    QCoro::Task<Voucher> create(int fiscalYearID);
    // POST "/api/accvoucher/insert" and ".../update": the stored voucher or
    // a refusal with the server's message.
    QCoro::Task<Reply> insert(AccountingVoucher voucher);
    QCoro::Task<Reply> update(AccountingVoucher voucher);
    // POST "/api/accvoucher/delete": the voucher to show next, or none.
    QCoro::Task<Voucher> deleteVoucher(VoucherKey key);
    // POST "/api/accvoucher/certainchange": the voucher as it now stands.
    QCoro::Task<Voucher> certainChange(VoucherKey key);
    // GET "/api/accvoucher/refresh/<id>/<fy>/<size>/<page>": the voucher with
    // one page of lines, or none (id 0 asks for the latest of the book).
    QCoro::Task<Voucher> refresh(int voucherID, int fiscalYearID, int pageSize, int pageNumber);
    // POST "/api/accvoucher/insertline?detailPageSize=..&detailPageNumber=..":
    // stores one line (new when its id is 0) and answers with the voucher and
    // the page asked for (-1: the last page).
    QCoro::Task<Reply> insertLine(AccountingVoucherLine line, int pageSize, int pageNumber);
    // POST "/api/accvoucher/insertlines?...": stores new lines after the
    // voucher's last in one transaction, all or none (a refusal names the
    // first refused line's row); answers as above.
    QCoro::Task<Reply> insertLines(int voucherID, int fiscalYearID, QList<AccountingVoucherLine> lines,
                                   int pageSize, int pageNumber);
    // POST "/api/accvoucher/checklines": pasted rows checked, each with its
    // account or its problem; nothing is stored. Throws on a refusal.
    QCoro::Task<CheckedLines> checkLines(CheckLinesRequest request);
    // POST "/api/accvoucher/deleteline?...": deletes one line, answers as above.
    QCoro::Task<Reply> deleteLine(AccountingVoucherLine line, int pageSize, int pageNumber);

    // Whether Enter in the line table moves down the column (true) or across
    // the row; the user's choice, kept on this computer.
    bool enterMovesDown() const;
    void setEnterMovesDown(bool down);

    // The body of the void and certification calls, keys in their order.
    static QByteArray keyBody(const VoucherKey& key);

private:
    QCoro::Task<Voucher> voucherOrNone(QByteArray method, QString path, QByteArray body);
    QCoro::Task<Reply> postForReply(QString path, QByteArray body, QUrlQuery query);
    QCoro::Task<Reply> lineCall(QString path, AccountingVoucherLine line, int pageSize, int pageNumber);

    std::shared_ptr<ApiClient> api_;
};
