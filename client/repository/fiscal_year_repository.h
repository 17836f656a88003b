#pragma once

#include <QCoroTask>
#include <memory>

#include "datamodel/accounting_fiscal_year.h"
#include "repository/form_reply.h"

class ApiClient;

// The fiscal year (book) calls of the server.
class FiscalYearRepository {
public:
    using Reply = FormReply<AccountingFiscalYear>;

    explicit FiscalYearRepository(std::shared_ptr<ApiClient> api);

    // GET "/api/fiscalyear/create/<tenantID>": a new book to fill in.
    QCoro::Task<Reply> create(int tenantID);
    // POST ".../insert" and ".../update": the stored book or a refusal.
    QCoro::Task<Reply> insert(std::shared_ptr<const AccountingFiscalYear> record);
    QCoro::Task<Reply> update(std::shared_ptr<const AccountingFiscalYear> record);
    // GET ".../delete/<id>/<tenantID>": the book to show next. A refusal
    // throws with the server's message.
    QCoro::Task<Reply> deleteYear(int fiscalYearID, int tenantID);
    // GET ".../refresh/<id>/<tenantID>": id 0 asks for the first book; a
    // tenant without one gets `succeded` false and a template book.
    QCoro::Task<Reply> refresh(int fiscalYearID, int tenantID);

private:
    std::shared_ptr<ApiClient> api_;
};
