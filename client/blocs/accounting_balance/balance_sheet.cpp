/*
 * Sorts the rows of a balance reply into the six sections of a balance sheet, groups each
 * section's rows by group name and sums them with each side's sign. It also formats a row's figure
 * as plain decimal text.
 */
#include "blocs/accounting_balance/balance_sheet.h"

#include <QLocale>
#include <algorithm>

qint64 BalanceSheet::total(int entityType) const {
    // Gives the first section with that type, or 0 when there is none; for example, type 14 always
    // gives 0.
    for (const Section& section : sections)
        if (section.entityType == entityType) return section.total;
    return 0;
}

qint64 BalanceSheet::totalAssets() const {
    // For example, with totals of 900, 300 and 100 for sections 11, 12 and 13, the assets come to
    // 1100.
    return total(11) + total(12) - total(13);
}

qint64 BalanceSheet::totalLiabilitiesAndEquity() const {
    return total(15) + total(16) + total(17);
}

BalanceSheet buildBalanceSheet(const QList<std::shared_ptr<BalanceData>>& rows) {
    BalanceSheet sheet;
    // One section is made per type in kBalanceSectionTypes order, even when no row matches, so
    // every sheet has all six.
    for (const int type : kBalanceSectionTypes) {
        BalanceSheet::Section section;
        section.entityType = type;
        qint64 sum = 0;
        for (const auto& row : rows) {
            if (!row || row->groupEntityType != type) continue;
            // The groups are searched linearly by name and keep the order in which their first row
            // appears.
            auto group =
                std::find_if(section.groups.begin(), section.groups.end(),
                             [&](const BalanceSheet::Group& g) { return g.name == row->accountGroupName; });
            if (group == section.groups.end()) {
                section.groups.append(BalanceSheet::Group{row->accountGroupName, {}});
                group = section.groups.end() - 1;
            }
            group->rows.append(row);
            sum += row->balance();
        }
        // Only the asset sections keep the raw sum. For example, two rows of type 15 with balances
        // 500 and -200 sum to 300, and the section total becomes -300.
        section.total = type == 11 || type == 12 ? sum : -sum;
        sheet.sections.append(section);
    }
    return sheet;
}

QString plainReal(double value) {
    // -0.0 compares equal to 0.0, so this assignment turns a negative zero into a plain zero.
    if (value == 0.0) value = 0.0;  // no "-0.0"
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    // The shortest form of a whole number has no point, so 1500 comes out as "1500" and becomes
    // "1500.0".
    if (!text.contains(u'.')) text += QStringLiteral(".0");
    return text;
}
