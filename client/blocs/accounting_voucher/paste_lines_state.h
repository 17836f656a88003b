#pragma once

#include <QList>
#include <QString>

#include "datamodel/pasted_lines.h"

// One pasted row as the paste dialog shows it: what was read, the account
// the server found, or why it is refused.
struct PastedRow {
    PastedLine line;
    int accountID = 0;
    QString fullCode;
    QString fullName;
    QString problem;  // empty: the row is good
    friend bool operator==(const PastedRow& a, const PastedRow& b) {
        return a.line.row == b.line.row && a.accountID == b.accountID && a.problem == b.problem;
    }
};

struct PasteLinesState {
    int voucherID = 0;
    int fiscalYearID = 0;
    QList<PastedRow> rows;
    bool isChecking = false;
    bool isStoring = false;
    bool stored = false;
    QString failure;  // a call that failed as a whole

    int refused() const {
        int n = 0;
        for (const auto& row : rows) n += row.problem.isEmpty() ? 0 : 1;
        return n;
    }
    bool busy() const { return isChecking || isStoring; }
    bool canStore() const { return !rows.isEmpty() && refused() == 0 && !busy() && !stored; }
    friend bool operator==(const PasteLinesState&, const PasteLinesState&) = default;
};
