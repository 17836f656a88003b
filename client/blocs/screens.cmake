# Widgets that live beside their state holders (part of kez_ui).
set(_bs ${CMAKE_CURRENT_LIST_DIR})
target_sources(kez_ui PRIVATE
  ${_bs}/auth/login_screen.h ${_bs}/auth/login_screen.cpp
  ${_bs}/auth/auth_notices.h ${_bs}/auth/auth_notices.cpp
)
target_sources(kez_ui PRIVATE
  ${_bs}/account_group/account_group_form.h ${_bs}/account_group/account_group_form.cpp
  ${_bs}/account/account_form.h ${_bs}/account/account_form.cpp
  ${_bs}/account_fiscal_year/account_fiscal_year_form.h ${_bs}/account_fiscal_year/account_fiscal_year_form.cpp
  ${_bs}/book_closing/book_closing_dialog.h ${_bs}/book_closing/book_closing_dialog.cpp
  ${_bs}/book_closing/book_year_end_panel.h ${_bs}/book_closing/book_year_end_panel.cpp
  ${_bs}/material_or_service/material_or_service_form.h ${_bs}/material_or_service/material_or_service_form.cpp
)
target_sources(kez_ui PRIVATE
  ${_bs}/brows_accounts_tree/account_tree_texts.h
  ${_bs}/brows_accounts_tree/account_tree_tile.h ${_bs}/brows_accounts_tree/account_tree_tile.cpp
  ${_bs}/brows_accounts_tree/brows_accounts_tree_screen.h ${_bs}/brows_accounts_tree/brows_accounts_tree_screen.cpp
)
target_sources(kez_ui PRIVATE
  ${_bs}/accounting_voucher_report/accounting_voucher_report_form.h
  ${_bs}/accounting_voucher_report/accounting_voucher_report_form.cpp
  ${_bs}/accounting_voucher/voucher_lines_model.h ${_bs}/accounting_voucher/voucher_lines_model.cpp
  ${_bs}/accounting_voucher/accounting_row_edit_table.h ${_bs}/accounting_voucher/accounting_row_edit_table.cpp
  ${_bs}/accounting_voucher/accounting_voucher_form.h ${_bs}/accounting_voucher/accounting_voucher_form.cpp
  ${_bs}/accounting_voucher/paste_lines_dialog.h ${_bs}/accounting_voucher/paste_lines_dialog.cpp
  ${_bs}/brows_accounts/brows_filter_panel.h ${_bs}/brows_accounts/brows_filter_panel.cpp
  ${_bs}/brows_accounts/brows_accounts_screen.h ${_bs}/brows_accounts/brows_accounts_screen.cpp
  ${_bs}/accounting_balance/accounting_balance_screen.h ${_bs}/accounting_balance/accounting_balance_screen.cpp
  ${_bs}/accounting_balance/balance_layout_dialog.h ${_bs}/accounting_balance/balance_layout_dialog.cpp
  ${_bs}/month_reports/month_report_screens.h ${_bs}/month_reports/month_report_screens.cpp
  ${_bs}/audit_trail/audit_trail_screen.h ${_bs}/audit_trail/audit_trail_screen.cpp
  ${_bs}/dashboard/dashboard_view.h ${_bs}/dashboard/dashboard_view.cpp
  ${_bs}/dashboard/dashboard_accounts_dialog.h ${_bs}/dashboard/dashboard_accounts_dialog.cpp
)
