/*
 * Sends one invoice through the repository and publishes how the save stands: isSaving while the
 * request is out, then saved or the failure text. While a save is under way, or after one has
 * succeeded, a new CreateInvoice is ignored; attempt rises on every try.
 */
#include "blocs/invoice/invoice_bloc.h"

InvoiceBloc::InvoiceBloc(std::shared_ptr<InvoiceRepository> repository)
    : Bloc<InvoiceState>(InvoiceState{}), repository_(std::move(repository)) {
    on<CreateInvoice>([this](CreateInvoice e) { return _onCreateInvoice(std::move(e)); });
}

void InvoiceBloc::onHandlerError(const QString& description) {
    InvoiceState next = state();
    next.isSaving = false;
    next.failure = description;
    publish(next);
}

QCoro::Task<> InvoiceBloc::_onCreateInvoice(CreateInvoice event) {
    if (state().isSaving || state().saved) co_return;  // a double click sends one invoice
    InvoiceState saving = state();
    saving.isSaving = true;
    saving.failure.clear();
    ++saving.attempt;
    publish(saving);
    // Copied after the saving state is published, so done keeps the raised attempt and the cleared
    // failure.
    InvoiceState done = state();
    done.isSaving = false;
    try {
        co_await repository_->create(std::move(event.invoice));
        done.saved = true;
    } catch (...) {
        done.failure = describeFailure(std::current_exception());
    }
    publish(done);
}
