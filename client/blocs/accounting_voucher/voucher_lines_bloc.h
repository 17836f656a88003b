#pragma once

#include <memory>

#include "blocs/accounting_voucher/voucher_lines_event.h"
#include "blocs/accounting_voucher/voucher_lines_state.h"
#include "blocs/bloc.h"
#include "repository/accounting_voucher_repository.h"

// The line table of the voucher form: which page of the voucher's lines is
// on show, the row being edited with what is typed into it, and the store
// protocol. One line store or delete runs at a time; leaving an edited row
// by any way stores it first, and a refused store keeps the typed values
// with the server's word until they are corrected or the edit is cancelled.
// Only the latest page request is drawn.
class VoucherLinesBloc : public Bloc<VoucherLinesState> {
public:
    explicit VoucherLinesBloc(std::shared_ptr<AccountingVoucherRepository> repository);

    // Stores the edited row when it holds typed values the server does not
    // have; true when stored or when there was nothing to store.
    QCoro::Task<bool> storeEditedLine();

protected:
    void onHandlerError(const QString& description) override;

private:
    QCoro::Task<> _onShow(ShowVoucherLines event);
    QCoro::Task<> _onEdit(EditVoucherLine event);
    QCoro::Task<> _onStore(StoreVoucherLine event);
    QCoro::Task<> _onDelete(DeleteVoucherLine event);
    QCoro::Task<> _onMove(MoveVoucherLineEdit event);
    QCoro::Task<> _onGoToPage(GoToVoucherLinesPage event);
    QCoro::Task<> _onChangePageSize(ChangeVoucherLinesPageSize event);
    QCoro::Task<> _onBalance(BalanceVoucherLines event);
    void type(const TypeVoucherLine& event);
    void pick(const PickVoucherLineAccount& event);
    void copyFromAbove(const CopyVoucherLineFromAbove& event);
    void cancel();

    // Loads the page on show; false when its reply is not drawn.
    QCoro::Task<bool> loadPage();
    // Leaves the row being edited as it is and loads `page`.
    QCoro::Task<bool> showPage(int page);
    // Opens a new line after the voucher's last one, on the last page.
    QCoro::Task<> addLine(int focusColumn);
    void startEdit(int row, int focusColumn);
    // The state showing the voucher of a reply: its page, counts and totals.
    static VoucherLinesState taken(VoucherLinesState next, const AccountingVoucher& voucher);
    // The row of the page holding line `number`, or -1.
    int rowOfNumber(int number) const;

    std::shared_ptr<AccountingVoucherRepository> repository_;
    // Bumped by every request that brings a page: only the latest is drawn.
    quint64 pageRequest_ = 0;
};
