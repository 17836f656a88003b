#pragma once

#include <QDate>
#include <optional>

// Read what closing the book would write, into `resultAccountID` (none: the
// first account the server offers).
struct LoadClosingPreview {
    int tenantID = 0;
    int fiscalYearID = 0;
    std::optional<int> resultAccountID;
};
// Close the book as the preview on show planned it.
struct CloseBook {
    int tenantID = 0;
    int fiscalYearID = 0;
    std::optional<int> resultAccountID;
};
struct ReopenBook {
    int tenantID = 0;
    int fiscalYearID = 0;
};
// Lock the book up to the end of `day` (a Jalali month's last day), or
// unlock it (none).
struct LockBook {
    int tenantID = 0;
    int fiscalYearID = 0;
    std::optional<QDate> day;
};
