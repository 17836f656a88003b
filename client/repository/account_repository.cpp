/*
 * Sends the account form's calls and the account tree query to the server through the shared
 * ApiClient. Insert, update and refresh decode the reply body into a FormReply of AccountingCode,
 * with refresh passing the account-not-found text to getOrExplain; fetchChildren reads the node
 * list under the reply's "obj" key.
 */
#include "repository/account_repository.h"

#include "repository/api_client.h"
#include "repository/repository_texts.h"

using namespace Qt::StringLiterals;

AccountApi::AccountApi(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

QCoro::Task<AccountApi::Reply> AccountApi::insert(std::shared_ptr<const AccountingCode> record) {
    const ApiResponse response = co_await api_->http().post(u"/api/account/insert"_s, record->toJsonText());
    co_return Reply::decode(response.body);
}

QCoro::Task<AccountApi::Reply> AccountApi::update(std::shared_ptr<const AccountingCode> record) {
    const ApiResponse response = co_await api_->http().post(u"/api/account/update"_s, record->toJsonText());
    co_return Reply::decode(response.body);
}

QCoro::Task<AccountApi::Reply> AccountApi::refresh(int accountID, int tenantID) {
    const ApiResponse response =
        co_await getOrExplain(api_->http(), u"/api/account/refresh/%1/%2"_s.arg(accountID).arg(tenantID),
                              QString::fromUtf16(RepositoryTexts::accountNotFound));
    co_return Reply::decode(response.body);
}

QCoro::Task<QList<std::shared_ptr<AccountNode>>> AccountApi::fetchChildren(AccountTreeParams params) {
    const ApiResponse response =
        co_await api_->http().post(u"/api/accvoucher/browstree"_s, params.toJsonText());
    QList<std::shared_ptr<AccountNode>> nodes;
    // nodes is filled only inside the parse callback; listOrEmpty makes a null "obj" an empty
    // list.
    kjson::parseObject(response.body,
                       [&](const JsonValue& json) { nodes = kjson::listOrEmpty<AccountNode>(json, "obj"); });
    co_return nodes;
}
