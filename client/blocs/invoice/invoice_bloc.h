#pragma once

#include <QString>
#include <memory>

#include "blocs/bloc.h"
#include "datamodel/invoice.h"
#include "repository/invoice_repository.h"

// Where the save of one invoice form stands.
struct InvoiceState {
    bool isSaving = false;
    bool saved = false;
    QString failure;  // the text of the last refusal or failure
    // Counts the saves, so that the same refusal twice is told twice.
    int attempt = 0;
    friend bool operator==(const InvoiceState&, const InvoiceState&) = default;
};

struct CreateInvoice {
    Invoice invoice;
    friend bool operator==(const CreateInvoice&, const CreateInvoice&) = default;
};

// The holder of one invoice form: sends the invoice once at a time.
class InvoiceBloc : public Bloc<InvoiceState> {
public:
    explicit InvoiceBloc(std::shared_ptr<InvoiceRepository> repository);

protected:
    void onHandlerError(const QString& description) override;

private:
    QCoro::Task<> _onCreateInvoice(CreateInvoice event);

    std::shared_ptr<InvoiceRepository> repository_;
};
