#pragma once

#include <QList>
#include <QString>
#include <memory>

#include "datamodel/balance_data.h"

// The balance sheet drawn from the rows of a balance reply: six sections in
// display order, each with its rows grouped by group name, and the totals.
struct BalanceSheet {
    struct Group {
        QString name;
        QList<std::shared_ptr<BalanceData>> rows;
    };
    struct Section {
        int entityType = 0;
        QList<Group> groups;
        // Its rows' net on the section's own side, with its sign: debit −
        // credit for the assets (11, 12), credit − debit for the accumulated
        // depreciation (13, deducted from the assets), the liabilities and the
        // equity (15, 16, 17). A net running against its side is negative
        // (an overdrawn bank, an overpaid supplier, a loss beyond the capital).
        qint64 total = 0;  // whole rials
    };
    QList<Section> sections;  // 11, 12, 13, 15, 16, 17

    qint64 total(int entityType) const;
    qint64 totalAssets() const;                // T(11) + T(12) - T(13)
    qint64 totalLiabilitiesAndEquity() const;  // T(15) + T(16) + T(17)
};

inline constexpr int kBalanceSectionTypes[] = {11, 12, 13, 15, 16, 17};

// Rows of any other entity type are left out.
BalanceSheet buildBalanceSheet(const QList<std::shared_ptr<BalanceData>>& rows);

// A figure of a row: the shortest exact decimal with at least one digit after
// the point ("1500.0", "-250.5").
QString plainReal(double value);
