#pragma once

#include <memory>

#include "blocs/accounting_voucher/accounting_voucher_event.h"
#include "blocs/accounting_voucher/accounting_voucher_state.h"
#include "blocs/bloc.h"
#include "repository/accounting_voucher_repository.h"

// The voucher form's state: the voucher on show with one page of its lines,
// its mode and the message of the last call. One header store runs at a
// time, so a double click on save stores one voucher. The line table has a
// holder of its own (VoucherLinesBloc).
class AccountingVoucherBloc : public Bloc<AccountingVoucherState> {
public:
    explicit AccountingVoucherBloc(std::shared_ptr<AccountingVoucherRepository> repository);

    bool isStoring() const { return storing_; }

    // The voucher with all its lines, for print and export; the empty voucher
    // when it cannot be had.
    QCoro::Task<std::shared_ptr<AccountingVoucher>> wholeVoucher(int voucherID, int fiscalYearID);

    // The largest page of lines the server answers.
    static constexpr int wholeVoucherPageSize = 10000;

protected:
    void onHandlerError(const QString& description) override;

private:
    QCoro::Task<> _onNewAccountingVoucher(NewAccountingVoucher event);
    QCoro::Task<> _onInsertAccountingVoucher(InsertAccountingVoucher event);
    QCoro::Task<> _onUpdateAccountingVoucher(UpdateAccountingVoucher event);
    QCoro::Task<> _onDeleteAccountingVoucher(DeleteAccountingVoucher event);
    QCoro::Task<> _onChangeCertainedAccountingVoucher(ChangeCertainedAccountingVoucher event);
    QCoro::Task<> _onRefreshAccountingVoucher(RefreshAccountingVoucher event);

    QCoro::Task<> store(std::shared_ptr<const AccountingVoucher> voucher, bool insert);
    // Shows the voucher the server answered with, or insert mode without one.
    void publishAnswer(const std::shared_ptr<AccountingVoucher>& voucher);
    void publishLoading();
    void publishFailure(const QString& message);

    std::shared_ptr<AccountingVoucherRepository> repository_;
    bool storing_ = false;
};
