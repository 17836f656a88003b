#pragma once

#include <QCoroTask>
#include <memory>

#include "datamodel/accounting_fiscal_year.h"
#include "datamodel/book_closing.h"

class ApiClient;

// The year-end calls of the server: what closing a book would write,
// closing and reopening it, and its lock. Each call throws on a failure (a
// refusal, no server, a reply that does not read) with a text the user can
// be shown: the server's own for a refusal.
class BookClosingRepository {
public:
    explicit BookClosingRepository(std::shared_ptr<ApiClient> api);

    // POST "/api/fiscalyear/closingpreview".
    QCoro::Task<BookClosingPreview> preview(BookClosingRequest request);
    // POST "/api/fiscalyear/close".
    QCoro::Task<BookClosingDone> close(BookClosingRequest request);
    // POST "/api/fiscalyear/reopen": the book as it now stands.
    QCoro::Task<AccountingFiscalYear> reopen(BookClosingRequest request);
    // POST "/api/fiscalyear/lock": request.lockDate, or none to unlock.
    QCoro::Task<AccountingFiscalYear> lock(BookClosingRequest request);

private:
    std::shared_ptr<ApiClient> api_;
};
