/*
 * Sends the account group form's calls to the server through the shared ApiClient and decodes each
 * reply body into a FormReply of AccountingCodeGroup. Insert and update post the record's JSON
 * text. Delete and refresh are GETs whose paths carry the group code and tenant ID, made through
 * getOrExplain with the group-not-found text as its explanation.
 */
#include "repository/account_group_repository.h"

#include "repository/api_client.h"
#include "repository/repository_texts.h"

using namespace Qt::StringLiterals;

AccountGroupRepository::AccountGroupRepository(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

QCoro::Task<AccountGroupRepository::Reply> AccountGroupRepository::insert(
    std::shared_ptr<const AccountingCodeGroup> record) {
    const ApiResponse response =
        co_await api_->http().post(u"/api/accountgroup/insert"_s, record->toJsonText());
    co_return Reply::decode(response.body);
}

QCoro::Task<AccountGroupRepository::Reply> AccountGroupRepository::update(
    std::shared_ptr<const AccountingCodeGroup> record) {
    const ApiResponse response =
        co_await api_->http().post(u"/api/accountgroup/update"_s, record->toJsonText());
    co_return Reply::decode(response.body);
}

QCoro::Task<AccountGroupRepository::Reply> AccountGroupRepository::deleteGroup(int code, int tenantID) {
    const ApiResponse response =
        co_await getOrExplain(api_->http(), u"/api/accountgroup/delete/%1/%2"_s.arg(code).arg(tenantID),
                              QString::fromUtf16(RepositoryTexts::accountGroupNotFound));
    co_return Reply::decode(response.body);
}

QCoro::Task<AccountGroupRepository::Reply> AccountGroupRepository::refresh(int code, int tenantID) {
    const ApiResponse response =
        co_await getOrExplain(api_->http(), u"/api/accountgroup/refresh/%1/%2"_s.arg(code).arg(tenantID),
                              QString::fromUtf16(RepositoryTexts::accountGroupNotFound));
    co_return Reply::decode(response.body);
}
