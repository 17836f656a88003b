#pragma once

// The voucher journal request: the range and the book go to the server, the
// certified vouchers of the range come back for the form to print.

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>

#include "blocs/base_state.h"
#include "blocs/bloc.h"
#include "datamodel/accounting_voucher.h"

class VoucherReportRepository;

struct RequestMonthlyTaxFile {
    QDateTime fromDate;
    QDateTime toDate;
    int yearID = 0;
    bool preview = false;
};

struct AccountingVoucherReportState {
    bool isLoading = false;
    MessageType messageType = MessageType::info;
    QString message;
    // The answer to the latest request, counted so that two equal answers
    // in a row are still two answers.
    int answers = 0;
    bool preview = false;
    QDateTime fromDate;
    QDateTime toDate;
    std::shared_ptr<const QList<std::shared_ptr<AccountingVoucher>>> vouchers;

    friend bool operator==(const AccountingVoucherReportState& a, const AccountingVoucherReportState& b) {
        return a.isLoading == b.isLoading && a.messageType == b.messageType && a.message == b.message &&
               a.answers == b.answers && a.preview == b.preview && a.vouchers == b.vouchers &&
               a.fromDate == b.fromDate && a.toDate == b.toDate;
    }
};

class AccountingVoucherReportBloc : public Bloc<AccountingVoucherReportState> {
public:
    explicit AccountingVoucherReportBloc(std::shared_ptr<VoucherReportRepository> repository);

private:
    QCoro::Task<> _onRequestMonthlyTaxFile(RequestMonthlyTaxFile event);

    std::shared_ptr<VoucherReportRepository> repository_;
};
