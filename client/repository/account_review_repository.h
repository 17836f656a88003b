#pragma once

#include <QCoroTask>
#include <QList>
#include <memory>

#include "datamodel/account_brows.h"
#include "datamodel/account_brows_payload_params.h"
#include "datamodel/accounting_balance_id.h"
#include "datamodel/accounting_code.h"
#include "datamodel/accounting_code_id.h"
#include "datamodel/balance_data.h"
#include "datamodel/json_write.h"

class ApiClient;

// A balance sheet layout: the accounts of each line of the two columns.
struct AccountingBalancePayload {
    QList<QList<AccountingCodeId>> firstColumn;
    QList<QList<AccountingCodeId>> secondColumn;
    void writeJson(JsonWriter& out) const;
    // True when no line names an account.
    bool isEmpty() const;
};

// The account review calls of the server: browsing the accounts with their
// sums and the balance sheet. Each method throws on a failure (a refusal, no
// server, a reply that does not read), with a text the user can be shown.
class AccountReviewRepository {
public:
    explicit AccountReviewRepository(std::shared_ptr<ApiClient> api);

    using BrowsRows = QList<std::shared_ptr<AccountBrows>>;
    using BalanceRows = QList<std::shared_ptr<BalanceData>>;

    // POST "/api/accvoucher/brows": one level of accounts with their sums.
    // A null list is an empty one.
    QCoro::Task<BrowsRows> brows(AccountBrowsPayloadParams params);
    // The accounts of each line of one column of a stored layout, in order.
    using LayoutColumn = QList<QList<std::shared_ptr<AccountingCode>>>;
    struct BalanceLoad {
        BalanceRows rows;
        LayoutColumn firstColumn;
        LayoutColumn secondColumn;
    };
    // POST "/api/account/loadbalance": the rows are under "obj" then "rows",
    // the stored layout under "firstColumn" and "secondColumn" (absent: none).
    QCoro::Task<BalanceLoad> loadBalance(AccountingBalanceId id);
    // POST "/api/account/savebalance": the rows are "obj" itself.
    QCoro::Task<BalanceRows> saveBalance(AccountingBalancePayload payload);

private:
    std::shared_ptr<ApiClient> api_;
};
