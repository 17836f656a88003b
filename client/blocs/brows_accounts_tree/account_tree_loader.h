#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <memory>

#include "datamodel/account_node.h"

class AccountApi;

// Loads the levels of one tenant's account tree as they are opened. A node
// is fetched once while the fetch succeeds; a failed fetch leaves the node
// as it was before, so it can be opened again.
class AccountTreeLoader {
public:
    AccountTreeLoader(std::shared_ptr<AccountApi> api, int tenantID, int fiscalYearID);

    struct Result {
        QList<std::shared_ptr<AccountNode>> nodes;
        QString failure;  // "" when the level came
    };
    // The groups at the top.
    QCoro::Task<Result> loadRoots();
    // Fills node->children unless they are there, being fetched, or the node
    // has none; the failure text when the fetch failed.
    QCoro::Task<QString> loadChildren(std::shared_ptr<AccountNode> node);
    // Whether a tap on the node must fetch first.
    static bool needsFetch(const AccountNode& node);

private:
    std::shared_ptr<AccountApi> api_;
    int tenantID_;
    int fiscalYearID_;
};
