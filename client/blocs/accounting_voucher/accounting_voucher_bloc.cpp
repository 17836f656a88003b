/*
 * Turns the voucher form's events into repository calls and publishes each outcome as a new
 * AccountingVoucherState. Each event handler publishes a loading state, awaits the repository,
 * then publishes either the returned voucher or an error text from describeFailure. publishAnswer
 * shows a null reply as insert mode on a blank voucher. Insert and update share store, which
 * storing_ guards so that a second store returns at once while one is pending; onHandlerError also
 * clears that flag. wholeVoucher does not touch the state: it gathers every line page of one
 * voucher and returns it to the caller.
 */
#include "blocs/accounting_voucher/accounting_voucher_bloc.h"

#include "blocs/accounting_voucher/accounting_voucher_texts.h"

using namespace Qt::StringLiterals;

namespace {
// Each call wraps a fresh AccountingVoucher::getVoucher() result, so every caller gets its own
// read-only blank voucher to show in insert mode.
std::shared_ptr<const AccountingVoucher> emptyVoucher() {
    return std::make_shared<const AccountingVoucher>(AccountingVoucher::getVoucher());
}

QString t(const char16_t* text) {
    return QString::fromUtf16(text);
}

}  // namespace

// Registers one handler per event type, and each lambda hands the handler's coroutine task back to
// Bloc. Insert and update events are moved because they carry the voucher pointer.
AccountingVoucherBloc::AccountingVoucherBloc(std::shared_ptr<AccountingVoucherRepository> repository)
    : Bloc(AccountingVoucherState{}), repository_(std::move(repository)) {
    on<NewAccountingVoucher>([this](NewAccountingVoucher e) { return _onNewAccountingVoucher(e); });
    on<InsertAccountingVoucher>(
        [this](InsertAccountingVoucher e) { return _onInsertAccountingVoucher(std::move(e)); });
    on<UpdateAccountingVoucher>(
        [this](UpdateAccountingVoucher e) { return _onUpdateAccountingVoucher(std::move(e)); });
    on<DeleteAccountingVoucher>([this](DeleteAccountingVoucher e) { return _onDeleteAccountingVoucher(e); });
    on<ChangeCertainedAccountingVoucher>(
        [this](ChangeCertainedAccountingVoucher e) { return _onChangeCertainedAccountingVoucher(e); });
    on<RefreshAccountingVoucher>(
        [this](RefreshAccountingVoucher e) { return _onRefreshAccountingVoucher(e); });
}

// Handles errors that escape a handler. Clearing storing_ here matters because store resets the
// flag only on its own paths; without this, a failed store would block every later save.
void AccountingVoucherBloc::onHandlerError(const QString& description) {
    storing_ = false;
    publishFailure(description);
}

// Keeps the data and mode on show and changes only the flag and the message. The empty message
// stops the form, which notifies only on a non-empty message, from showing the previous notice
// again.
void AccountingVoucherBloc::publishLoading() {
    publish(state().copyWith({.isLoading = true, .message = u""_s}));
}

// mustSetData false leaves the form's fields as the user typed them, so a failed call does not
// wipe the input.
void AccountingVoucherBloc::publishFailure(const QString& message) {
    publish(state().copyWith(
        {.isLoading = false, .mustSetData = false, .messageType = MessageType::error, .message = message}));
}

void AccountingVoucherBloc::publishAnswer(const std::shared_ptr<AccountingVoucher>& voucher) {
    // A null reply does not keep the old voucher on show; it switches the form to insert mode on a
    // blank voucher.
    if (!voucher) {
        publish(state().copyWith({.isLoading = false,
                                  .mustSetData = true,
                                  .data = emptyVoucher(),
                                  .showState = FormShowState::insert,
                                  .message = u""_s}));
        return;
    }
    publish(state().copyWith({.isLoading = false,
                              .mustSetData = true,
                              .data = voucher,
                              .showState = FormShowState::update,
                              .message = u""_s}));
}

QCoro::Task<> AccountingVoucherBloc::_onNewAccountingVoucher(NewAccountingVoucher event) {
    publishLoading();
    try {
        // A null voucher from create falls back to the blank voucher, so insert mode always gets
        // data to fill the fields.
        const auto voucher = co_await repository_->create(event.fiscalYearID);
        publish(state().copyWith({.isLoading = false,
                                  .mustSetData = true,
                                  .data = voucher ? voucher : emptyVoucher(),
                                  .showState = FormShowState::insert,
                                  .message = u""_s}));
    } catch (...) {
        publishFailure(describeFailure(std::current_exception()));
    }
}

QCoro::Task<> AccountingVoucherBloc::store(std::shared_ptr<const AccountingVoucher> voucher, bool insert) {
    if (storing_) co_return;  // the store already on its way answers for both clicks
    storing_ = true;
    publishLoading();
    try {
        // The voucher must be non-null because it is dereferenced without a check. The copy is
        // what goes to the repository.
        const AccountingVoucher body = *voucher;
        AccountingVoucherRepository::Reply reply;
        if (insert)
            reply = co_await repository_->insert(body);
        else
            reply = co_await repository_->update(body);
        // The flag is reset before anything is published, so a listener that reacts to the
        // published state already sees isStoring false and may save again.
        storing_ = false;
        if (!reply.succeded) {
            publishFailure(reply.message);
            co_return;
        }
        // The stored voucher must come back before the success is told, so
        // the user sees one outcome.
        if (!reply.obj) {
            publishFailure(t(VoucherTexts::storedWithoutVoucher));
            co_return;
        }
        // Two publishes in a row. The first carries only the success message, with mustSetData
        // false, so the notice shows once. The second, with an empty message, refills the fields
        // from the server's copy in update mode.
        publish(state().copyWith({.isLoading = false,
                                  .mustSetData = false,
                                  .messageType = MessageType::success,
                                  .message = t(insert ? VoucherTexts::inserted : VoucherTexts::updated)}));
        publish(state().copyWith({.isLoading = false,
                                  .mustSetData = true,
                                  .data = reply.obj,
                                  .showState = FormShowState::update,
                                  .message = u""_s}));
    } catch (...) {
        // The exception path must reset the flag as well, or every later save would return at
        // once.
        storing_ = false;
        publishFailure(describeFailure(std::current_exception()));
    }
}

QCoro::Task<> AccountingVoucherBloc::_onInsertAccountingVoucher(InsertAccountingVoucher event) {
    // Insert and update differ only in the flag passed to store.
    co_await store(std::move(event.voucher), true);
}

QCoro::Task<> AccountingVoucherBloc::_onUpdateAccountingVoucher(UpdateAccountingVoucher event) {
    co_await store(std::move(event.voucher), false);
}

QCoro::Task<> AccountingVoucherBloc::_onDeleteAccountingVoucher(DeleteAccountingVoucher event) {
    publishLoading();
    try {
        const VoucherKey key{event.voucherID, event.fiscalYearID, event.pointID, event.tenantID};
        // The reply goes through publishAnswer, so a null reply leaves the form in insert mode on
        // a blank voucher.
        publishAnswer(co_await repository_->deleteVoucher(key));
    } catch (...) {
        publishFailure(describeFailure(std::current_exception()));
    }
}

QCoro::Task<> AccountingVoucherBloc::_onChangeCertainedAccountingVoucher(
    ChangeCertainedAccountingVoucher event) {
    publishLoading();
    try {
        const VoucherKey key{event.voucherID, event.fiscalYearID, event.pointID, event.tenantID};
        publishAnswer(co_await repository_->certainChange(key));
    } catch (...) {
        publishFailure(describeFailure(std::current_exception()));
    }
}

QCoro::Task<> AccountingVoucherBloc::_onRefreshAccountingVoucher(RefreshAccountingVoucher event) {
    publishLoading();
    try {
        // The arguments go in the order voucher, year, page size, page number, which is not the
        // event's field order.
        publishAnswer(co_await repository_->refresh(event.voucherID, event.fiscalYearID, event.pageSize,
                                                    event.pageNumber));
    } catch (...) {
        publishFailure(describeFailure(std::current_exception()));
    }
}

QCoro::Task<std::shared_ptr<AccountingVoucher>> AccountingVoucherBloc::wholeVoucher(int voucherID,
                                                                                    int fiscalYearID) {
    std::shared_ptr<AccountingVoucher> voucher;
    try {
        // The server answers at most wholeVoucherPageSize lines a page: a
        // longer voucher is read page by page.
        voucher = co_await repository_->refresh(voucherID, fiscalYearID, wholeVoucherPageSize, 1);
        // Example: with 25000 lines and a page size of 10000, page 1 brings 10000 lines and pages
        // 2 and 3 bring the total to 25000, so the loop stops. The count from the first reply
        // bounds the loop.
        const int count = voucher ? voucher->accountingVoucherLinesCount.value_or(0) : 0;
        for (int page = 2; voucher && voucher->accountingVoucherLines.size() < count; ++page) {
            const auto next =
                co_await repository_->refresh(voucherID, fiscalYearID, wholeVoucherPageSize, page);
            // An empty page also ends the read, so the loop cannot run forever when the server
            // reports more lines than it returns.
            if (!next || next->accountingVoucherLines.isEmpty()) {
                voucher = nullptr;  // a page went missing: the voucher is not whole
                break;
            }
            voucher->accountingVoucherLines.append(next->accountingVoucherLines);
        }
    } catch (...) {
        voucher = nullptr;  // print and export then show the empty voucher
    }
    // Callers always receive a non-null voucher.
    if (!voucher) voucher = std::make_shared<AccountingVoucher>(AccountingVoucher::getVoucher());
    co_return voucher;
}
