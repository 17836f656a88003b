#pragma once

// An account of the chart of accounts, with its chain of parents as the server sent it.
// Equality is identity: hold it in a std::shared_ptr and compare pointers.

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "datamodel/json_read.h"
#include "datamodel/mapable.h"

class AccountingCodeGroup;

class AccountingCode : public Mapable {
public:
    int accountID = 0;
    QString accountCode;
    QString accountName;
    int accountTypeCode = 0;
    int tenantID = 0;
    std::optional<int> parentAccountID;
    std::optional<int> formalType;
    std::optional<int> relatedObjCode;
    QString description;
    std::optional<int> accountGroupCode;
    std::optional<int> accountStateCode;
    std::shared_ptr<AccountingCode> parentAccountingCode;
    std::shared_ptr<AccountingCodeGroup> accountingCodeGroup;

    KEZ_JSON_READERS(AccountingCode)
    void writeJson(JsonWriter& out) const override;

    // The codes of the parents and the own code joined by "/" ("1/01/005").
    QString accountFullCode() const;
    // The names joined by " - ".
    QString accountFullName() const;
    // Resets this account to the empty one of a new, unsaved account.
    void getAccount();
    // A new record with the level and/or the parent replaced; parentAccountID
    // is not derived from the new parent.
    AccountingCode copyWith(std::optional<int> newAccountTypeCode = std::nullopt,
                            std::shared_ptr<AccountingCode> newParent = nullptr) const;
};
