#pragma once

// One node of the lazy account tree. Shared by everything that shows it;
// children and isLoadingChildren change in place.

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "datamodel/json_read.h"
#include "datamodel/mapable.h"

class AccountNode {
public:
    int nodeCode = 0;
    int tenantID = 0;
    int fiscalYearID = 0;
    bool nodeType = false;
    QString accountCode;
    QString accountName;
    QString fullAccountCode;
    QString fullAccountName;
    std::optional<QString> accountDescription;
    int nodeLevel = 0;
    bool hasChild = false;
    std::optional<qint64> sumDebit;  // whole rials
    std::optional<qint64> sumCredit;

    KEZ_JSON_READERS(AccountNode)

    // Not in JSON: the fetched children (none until the first fetch) and
    // whether a fetch is under way.
    std::optional<QList<std::shared_ptr<AccountNode>>> children;
    bool isLoadingChildren = false;

    qint64 remainedDebit() const;
    qint64 remainedCredit() const;
    QString nodeLevelName() const;
};
