#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "datamodel/account_brows.h"
#include "datamodel/account_brows_payload_params.h"

using AccountBrowsRows = QList<std::shared_ptr<AccountBrows>>;

// What the account browse screen shows: the master list, the detail list of
// the chosen master row, what is being fetched and what failed. Rows and the
// filters compare by identity.
struct BrowsAccountsState {
    bool isLoading = false;  // the master list is being fetched
    AccountBrowsRows masterRows;
    std::optional<AccountBrowsRows> slaveRows;
    bool isLoadingSlave = false;
    // The filters the master list on show was loaded with; a detail list is
    // asked for with the same ones so that both tables agree.
    std::shared_ptr<const AccountBrowsPayloadParams> masterParams;
    // Why the last master or detail request failed ("" when it did not).
    QString masterFailure;
    QString slaveFailure;

    struct Patch {
        std::optional<AccountBrowsRows> masterRows;
        std::optional<AccountBrowsRows> slaveRows;
        std::optional<bool> isLoadingSlave;
        std::optional<std::shared_ptr<const AccountBrowsPayloadParams>> masterParams;
        std::optional<QString> masterFailure;
        std::optional<QString> slaveFailure;
    };
    // A field not given keeps its value; a list, once set, cannot become absent.
    BrowsAccountsState copyWith(bool loading, Patch patch = {}) const {
        BrowsAccountsState next = *this;
        next.isLoading = loading;
        if (patch.masterRows) next.masterRows = *patch.masterRows;
        if (patch.slaveRows) next.slaveRows = *patch.slaveRows;
        if (patch.isLoadingSlave) next.isLoadingSlave = *patch.isLoadingSlave;
        if (patch.masterParams) next.masterParams = *patch.masterParams;
        if (patch.masterFailure) next.masterFailure = *patch.masterFailure;
        if (patch.slaveFailure) next.slaveFailure = *patch.slaveFailure;
        return next;
    }

    friend bool operator==(const BrowsAccountsState&, const BrowsAccountsState&) = default;
};
