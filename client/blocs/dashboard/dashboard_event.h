#pragma once

#include "datamodel/dashboard.h"

// Read the figures of the session's book for this day.
struct LoadDashboard {
    DashboardParams params;
};
// Store the company's choice of accounts, then read the figures again.
struct ChooseDashboardAccounts {
    DashboardAccountsChoice choice;
    DashboardParams params;
};
