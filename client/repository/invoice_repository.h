#pragma once

#include <QCoroTask>
#include <memory>

#include "datamodel/invoice.h"

class ApiClient;

// The invoice call of the server.
class InvoiceRepository {
public:
    explicit InvoiceRepository(std::shared_ptr<ApiClient> api);

    // POST "/api/invoices" for the session's company. Any 2xx reply stores
    // it; a refusal throws with the server's message.
    QCoro::Task<> create(Invoice invoice);

private:
    std::shared_ptr<ApiClient> api_;
};
