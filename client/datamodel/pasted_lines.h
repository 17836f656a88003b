#pragma once

// Voucher lines copied from a spreadsheet: one line a row, its cells
// separated by tabs in the order account code, description, debit, credit.
// Digits may be Persian, Arabic-Indic or ASCII, amounts grouped by
// thousands. The server then checks each row and names its account.

#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "datamodel/json_read.h"
#include "datamodel/mapable.h"

// Whole rials of a pasted cell: digits in any of the three scripts, with
// "," "٬" "،" "'" or spaces between groups; an empty cell is 0. None for
// anything else (a fraction, a sign, letters) or a figure past 10^15.
std::optional<qint64> pastedRials(const QString& cell);

struct PastedLine {
    enum class Problem { none, noAccount, badDebit, badCredit };
    int row = 0;  // from 1, among the rows that are not blank
    QString accountCode;
    QString description;
    qint64 debit = 0;
    qint64 credit = 0;
    Problem problem = Problem::none;  // what reading the row found; the server checks the rest
};

// The rows of the text; blank rows are left out.
QList<PastedLine> parsePastedLines(const QString& text);

// What the server found of one pasted row: its account, or its problem.
class CheckedLine : public Mapable {
public:
    int row = 0;
    std::optional<int> accountID;
    QString fullCode;
    QString fullName;
    std::optional<QString> problem;

    KEZ_JSON_READERS(CheckedLine)
    void writeJson(JsonWriter& out) const override;
};

struct CheckedLines {
    QList<std::shared_ptr<CheckedLine>> lines;
    int refused = 0;
};
CheckedLines readCheckedLines(const JsonValue& obj);

// The body of the check: each row's code, description and amounts.
class CheckLinesRequest : public Mapable {
public:
    int voucherID = 0;
    int fiscalYearID = 0;
    QList<PastedLine> lines;

    void writeJson(JsonWriter& out) const override;
};
