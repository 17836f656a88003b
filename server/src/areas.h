#pragma once

// One function per area of the REST contract, each in its own file.

#include "http_api.h"

namespace kez::server {

Area authArea();  // auth_area.cpp: sign-up, tenant, sign-in, tokens, roles, permissions
Area accountArea();       // account_area.cpp: accounts and the account tree
Area accountGroupArea();  // account_group_area.cpp
Area fiscalYearArea();    // fiscal_year_area.cpp
Area searchArea();        // search_area.cpp: the paged search of every record kind
Area materialArea();      // material_area.cpp: goods and services
Area invoiceArea();       // invoice_area.cpp: sales invoices
Area voucherArea();       // voucher_area.cpp: vouchers and their lines
Area reviewArea();        // review_area.cpp: the account browse and the balance sheet
Area voucherReportArea();  // voucher_report_area.cpp: the voucher journal of a date range
Area auditArea();          // audit_area.cpp: the audit trail of a company
Area reportArea();  // report_area.cpp: trial balance, ledger card, profit and loss
Area dashboardArea();  // dashboard_area.cpp: the dashboard's figures

class Database;
// Removes ended sessions, expired registration tokens and failed sign-ins
// older than the window (at start; each request removes only its own).
void purgeExpired(Database& database, const Settings& settings);

}  // namespace kez::server
