#pragma once

#include <QCoroTask>
#include <memory>

#include "datamodel/accounting_code_group.h"
#include "repository/form_reply.h"

class ApiClient;

// The account group calls of the server.
class AccountGroupRepository {
public:
    using Reply = FormReply<AccountingCodeGroup>;

    explicit AccountGroupRepository(std::shared_ptr<ApiClient> api);

    // POST "/api/accountgroup/insert" and ".../update": the stored group, or
    // a refusal with the server's message.
    QCoro::Task<Reply> insert(std::shared_ptr<const AccountingCodeGroup> record);
    QCoro::Task<Reply> update(std::shared_ptr<const AccountingCodeGroup> record);
    // GET ".../delete/<code>/<tenantID>": the group to show next (none when
    // no group remains). A refusal throws with the server's message.
    QCoro::Task<Reply> deleteGroup(int code, int tenantID);
    // GET ".../refresh/<code>/<tenantID>": code 0 asks for the first group.
    QCoro::Task<Reply> refresh(int code, int tenantID);

private:
    std::shared_ptr<ApiClient> api_;
};
