#pragma once

#include <memory>

#include "blocs/accounting_voucher/paste_lines_event.h"
#include "blocs/accounting_voucher/paste_lines_state.h"
#include "blocs/bloc.h"

class AccountingVoucherRepository;

// Lines pasted from a spreadsheet into a voucher: read row by row, checked
// by the server (each row's account, or why it is refused), then stored in
// one request, or not at all while any row is refused. One call at a time.
class PasteLinesBloc : public Bloc<PasteLinesState> {
public:
    explicit PasteLinesBloc(std::shared_ptr<AccountingVoucherRepository> repository);

private:
    QCoro::Task<> _onCheck(CheckPastedLines event);
    QCoro::Task<> _onStore(StorePastedLines event);

    std::shared_ptr<AccountingVoucherRepository> repository_;
};
