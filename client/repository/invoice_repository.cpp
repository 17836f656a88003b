#include "repository/invoice_repository.h"

#include "datamodel/mapable.h"
#include "repository/api_client.h"

using namespace Qt::StringLiterals;

InvoiceRepository::InvoiceRepository(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

QCoro::Task<> InvoiceRepository::create(Invoice invoice) {
    co_await api_->http().post(u"/api/invoices"_s, jsonTextOf(invoice));
}
