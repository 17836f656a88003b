/*
 * Turns a journal request into states the form watches. It first publishes a loading state with
 * the message cleared, then refuses a request without a fiscal year, or asks the repository for
 * the range's vouchers and publishes them with a bumped answer count, or publishes the failure
 * text. Each published state starts from the current state, so any field it does not set carries
 * over.
 */
#include "blocs/accounting_voucher_report/accounting_voucher_report_bloc.h"

#include "blocs/accounting_voucher_report/accounting_voucher_report_texts.h"
#include "repository/voucher_report_repository.h"

AccountingVoucherReportBloc::AccountingVoucherReportBloc(std::shared_ptr<VoucherReportRepository> repository)
    : Bloc(AccountingVoucherReportState{}), repository_(std::move(repository)) {
    on<RequestMonthlyTaxFile>(
        [this](RequestMonthlyTaxFile e) { return _onRequestMonthlyTaxFile(std::move(e)); });
}

QCoro::Task<> AccountingVoucherReportBloc::_onRequestMonthlyTaxFile(RequestMonthlyTaxFile event) {
    // Loading is published even before the year check, so a refused request still passes through
    // isLoading true, and the form's listener skips that state.
    AccountingVoucherReportState loading = state();
    loading.isLoading = true;
    loading.message.clear();
    loading.messageType = MessageType::info;
    publish(loading);
    // No book, no journal: the server would be asked for book 0.
    if (event.yearID <= 0) {
        AccountingVoucherReportState refused = state();
        refused.isLoading = false;
        refused.messageType = MessageType::error;
        refused.message = QString::fromUtf16(AccountingVoucherReportTexts::noBook);
        publish(refused);
        co_return;
    }
    const MonthlyTaxFileRequest request{event.fromDate, event.toDate, event.yearID, event.preview};
    try {
        auto vouchers = co_await repository_->monthlyTaxFile(request);
        // The answer is built from state() as it is after the await, not from the loading copy.
        AccountingVoucherReportState answered = state();
        answered.isLoading = false;
        // The count rises even when the list equals the last one. For example, two previews of the
        // same range give answers 1 then 2, and the form delivers both.
        answered.answers += 1;
        answered.preview = event.preview;
        answered.fromDate = event.fromDate;
        answered.toDate = event.toDate;
        // A shared pointer to const lets states copy cheaply, and operator== compares this field
        // by pointer, not by content.
        answered.vouchers =
            std::make_shared<const QList<std::shared_ptr<AccountingVoucher>>>(std::move(vouchers));
        publish(answered);
    } catch (...) {
        // A failure leaves answers and vouchers as they were, so the form shows an error and does
        // not deliver.
        AccountingVoucherReportState failed = state();
        failed.isLoading = false;
        failed.messageType = MessageType::error;
        failed.message = describeFailure(std::current_exception());
        publish(failed);
    }
}
