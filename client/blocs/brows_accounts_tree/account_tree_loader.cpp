/*
 * Fetches one tenant's account tree for one fiscal year, level by level. loadRoots reads the top
 * level into a Result. loadChildren fills a node's children in place and sets the node's loading
 * flag around the fetch. An exception from the API becomes failure text instead of escaping.
 */
#include "blocs/brows_accounts_tree/account_tree_loader.h"

#include "blocs/bloc.h"
#include "repository/account_repository.h"

AccountTreeLoader::AccountTreeLoader(std::shared_ptr<AccountApi> api, int tenantID, int fiscalYearID)
    : api_(std::move(api)), tenantID_(tenantID), fiscalYearID_(fiscalYearID) {}

QCoro::Task<AccountTreeLoader::Result> AccountTreeLoader::loadRoots() {
    AccountTreeParams params;
    params.tenantID = tenantID_;
    params.fiscalYearID = fiscalYearID_;
    Result result;
    try {
        result.nodes = co_await api_->fetchChildren(params);
    } catch (...) {
        result.failure = describeFailure(std::current_exception());
    }
    co_return result;
}

bool AccountTreeLoader::needsFetch(const AccountNode& node) {
    return node.hasChild && !node.children && !node.isLoadingChildren;
}

QCoro::Task<QString> AccountTreeLoader::loadChildren(std::shared_ptr<AccountNode> node) {
    // A node flagged as childless gets an empty list. needsFetch then turns false, and callers
    // treat the node as a leaf without sending a request.
    if (!node->hasChild && !node->children) node->children.emplace();  // nothing below: no request
    if (!needsFetch(*node)) co_return QString();
    AccountTreeParams params;
    params.tenantID = tenantID_;
    params.fiscalYearID = fiscalYearID_;
    params.nodeCode = node->nodeCode;
    params.nodeType = node->nodeType;
    node->isLoadingChildren = true;
    QString failure;
    try {
        node->children = co_await api_->fetchChildren(params);
    } catch (...) {
        failure = describeFailure(std::current_exception());
    }
    // The flag is cleared on both outcomes. After a failure, children stay unset, so needsFetch is
    // true again and the next open retries.
    node->isLoadingChildren = false;
    co_return failure;
}
