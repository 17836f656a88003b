#pragma once

#include <QCoroTask>
#include <memory>

#include "datamodel/account_node.h"
#include "datamodel/account_tree_params.h"
#include "datamodel/accounting_code.h"
#include "repository/form_reply.h"

class ApiClient;

// The account calls of the server.
class AccountApi {
public:
    using Reply = FormReply<AccountingCode>;

    explicit AccountApi(std::shared_ptr<ApiClient> api);

    // POST "/api/account/insert" and ".../update": the stored account, or a
    // refusal with the server's message.
    QCoro::Task<Reply> insert(std::shared_ptr<const AccountingCode> record);
    QCoro::Task<Reply> update(std::shared_ptr<const AccountingCode> record);
    // GET ".../refresh/<accountID>/<tenantID>": none when the server knows no
    // such account (id 0 asks for an empty form).
    QCoro::Task<Reply> refresh(int accountID, int tenantID);

    // POST "/api/accvoucher/browstree": one level of the account tree (the
    // groups when the params name no node). A null list is an empty one.
    QCoro::Task<QList<std::shared_ptr<AccountNode>>> fetchChildren(AccountTreeParams params);

private:
    std::shared_ptr<ApiClient> api_;
};
