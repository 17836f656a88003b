set(_b ${CMAKE_CURRENT_LIST_DIR})
target_sources(kez_blocs PRIVATE
  ${_b}/base_state.h ${_b}/base_state.cpp
  ${_b}/bloc.h ${_b}/bloc.cpp ${_b}/save_guard.h
)
target_sources(kez_blocs PRIVATE
  ${_b}/auth/auth_event.h ${_b}/auth/auth_state.h ${_b}/auth/auth_texts.h
  ${_b}/auth/auth_bloc.h ${_b}/auth/auth_bloc.cpp
  ${_b}/session/session_cubit.h ${_b}/session/session_cubit.cpp ${_b}/session/session_texts.h
  ${_b}/security/security_data_bloc.h ${_b}/security/security_data_bloc.cpp
)
target_sources(kez_blocs PRIVATE
  ${_b}/search/kezsearch_state.h ${_b}/search/kezsearch_event.h
  ${_b}/search/kezsearch_bloc.h ${_b}/search/kezsearch_bloc.cpp
  ${_b}/account_group/account_group_event.h ${_b}/account_group/account_group_texts.h
  ${_b}/account_group/account_group_bloc.h ${_b}/account_group/account_group_bloc.cpp
  ${_b}/account_fiscal_year/account_fiscal_year_event.h ${_b}/account_fiscal_year/account_fiscal_year_texts.h
  ${_b}/account_fiscal_year/account_fiscal_year_bloc.h ${_b}/account_fiscal_year/account_fiscal_year_bloc.cpp
  ${_b}/book_closing/book_closing_event.h ${_b}/book_closing/book_closing_state.h
  ${_b}/book_closing/book_closing_texts.h
  ${_b}/book_closing/book_closing_bloc.h ${_b}/book_closing/book_closing_bloc.cpp
  ${_b}/account/account_event.h ${_b}/account/account_texts.h
  ${_b}/account/accounting_code_state.h ${_b}/account/accounting_code_state.cpp
  ${_b}/account/account_bloc.h ${_b}/account/account_bloc.cpp
  ${_b}/accounting_voucher/accounting_voucher_event.h ${_b}/accounting_voucher/accounting_voucher_texts.h
  ${_b}/accounting_voucher/accounting_voucher_state.h ${_b}/accounting_voucher/accounting_voucher_state.cpp
  ${_b}/accounting_voucher/accounting_voucher_bloc.h ${_b}/accounting_voucher/accounting_voucher_bloc.cpp
  ${_b}/accounting_voucher/voucher_lines_state.h ${_b}/accounting_voucher/voucher_lines_event.h
  ${_b}/accounting_voucher/voucher_lines_bloc.h ${_b}/accounting_voucher/voucher_lines_bloc.cpp
  ${_b}/accounting_voucher/paste_lines_state.h ${_b}/accounting_voucher/paste_lines_event.h
  ${_b}/accounting_voucher/paste_lines_bloc.h ${_b}/accounting_voucher/paste_lines_bloc.cpp
)
target_sources(kez_blocs PRIVATE
  ${_b}/material_or_service/material_or_service_event.h ${_b}/material_or_service/material_texts.h
  ${_b}/material_or_service/material_or_service_bloc.h ${_b}/material_or_service/material_or_service_bloc.cpp
  ${_b}/invoice/invoice_bloc.h ${_b}/invoice/invoice_bloc.cpp
)
target_sources(kez_blocs PRIVATE
  ${_b}/brows_accounts_tree/account_tree_loader.h ${_b}/brows_accounts_tree/account_tree_loader.cpp
)
target_sources(kez_blocs PRIVATE
  ${_b}/brows_accounts/brows_accounts_texts.h ${_b}/brows_accounts/brows_accounts_event.h
  ${_b}/brows_accounts/brows_accounts_state.h
  ${_b}/brows_accounts/brows_filters.h ${_b}/brows_accounts/brows_filters.cpp
  ${_b}/brows_accounts/brows_accounts_bloc.h ${_b}/brows_accounts/brows_accounts_bloc.cpp
  ${_b}/accounting_balance/accounting_balance_texts.h ${_b}/accounting_balance/accounting_balance_event.h
  ${_b}/accounting_balance/accounting_balance_state.h
  ${_b}/accounting_balance/balance_sheet.h ${_b}/accounting_balance/balance_sheet.cpp
  ${_b}/accounting_balance/accounting_balance_bloc.h ${_b}/accounting_balance/accounting_balance_bloc.cpp
  ${_b}/accounting_voucher_report/accounting_voucher_report_texts.h
  ${_b}/accounting_voucher_report/accounting_voucher_report_bloc.h
  ${_b}/accounting_voucher_report/accounting_voucher_report_bloc.cpp
  ${_b}/month_reports/month_reports_texts.h ${_b}/month_reports/month_reports_event.h
  ${_b}/month_reports/month_reports_state.h
  ${_b}/audit_trail/audit_trail_texts.h ${_b}/audit_trail/audit_trail_event.h
  ${_b}/audit_trail/audit_trail_state.h
  ${_b}/audit_trail/audit_trail_bloc.h ${_b}/audit_trail/audit_trail_bloc.cpp
  ${_b}/dashboard/dashboard_texts.h ${_b}/dashboard/dashboard_event.h ${_b}/dashboard/dashboard_state.h
  ${_b}/dashboard/dashboard_bloc.h ${_b}/dashboard/dashboard_bloc.cpp
  ${_b}/month_reports/month_reports_bloc.h ${_b}/month_reports/month_reports_bloc.cpp
)
