#pragma once

#include <QString>

// Read the rows of `text` (tab-separated, as a spreadsheet copies them) and
// have the server check each against the voucher.
struct CheckPastedLines {
    int voucherID = 0;
    int fiscalYearID = 0;
    QString text;
};
// Store the checked rows after the voucher's last line, all in one request;
// only when no row is refused.
struct StorePastedLines {
    int pageSize = 20;
};
