#pragma once

#include <QCoroTask>
#include <memory>

#include "datamodel/dashboard.h"

class ApiClient;

// The dashboard's figures and the company's choice of its accounts on the
// server. Throws on a failure (a refusal, no server, a reply that does not
// read), with a text the user can be shown.
class DashboardRepository {
public:
    explicit DashboardRepository(std::shared_ptr<ApiClient> api);

    // POST "/api/dashboard/figures": the figures of the session's book.
    QCoro::Task<DashboardFigures> figures(DashboardParams params);
    // POST "/api/dashboard/accounts": replaces the choice.
    QCoro::Task<> chooseAccounts(DashboardAccountsChoice choice);

private:
    std::shared_ptr<ApiClient> api_;
};
