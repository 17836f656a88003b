/*
 * Sends a new invoice as JSON and lets any 2xx reply through. A refusal that carries a server
 * message is rethrown with that message as its text; every other failure is rethrown unchanged.
 */
#include "repository/invoice_repository.h"

#include "datamodel/mapable.h"
#include "repository/api_client.h"
#include "repository/form_reply.h"

using namespace Qt::StringLiterals;

InvoiceRepository::InvoiceRepository(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

QCoro::Task<> InvoiceRepository::create(Invoice invoice) {
    try {
        co_await api_->http().post(u"/api/invoices"_s, jsonTextOf(invoice));
    } catch (const ApiFailure& failure) {
        // A refusal is told in the server's own words.
        const QString message = serverMessageOf(failure);
        // Other kinds of failure, and a refusal without a message of its own, are rethrown exactly
        // as they came.
        if (failure.kind() != ApiFailure::Kind::badResponse || message.isEmpty()) throw;
        throw ApiFailure(ApiFailure::Kind::badResponse, message, failure.response());
    }
}
