set(_r ${CMAKE_CURRENT_LIST_DIR})
target_sources(kez_access PRIVATE
  ${_r}/api_client.h ${_r}/api_client.cpp
  ${_r}/completion.h
  ${_r}/api_request.h ${_r}/api_request.cpp
  ${_r}/auth_messages.h ${_r}/auth_messages.cpp
  ${_r}/auth_repository.h ${_r}/auth_repository.cpp
  ${_r}/session_repository.h ${_r}/session_repository.cpp
  ${_r}/repository_texts.h
  ${_r}/client_settings.h ${_r}/client_settings.cpp
)
target_sources(kez_access PRIVATE
  ${_r}/form_reply.h ${_r}/form_reply.cpp
  ${_r}/search_data.h ${_r}/search_data.cpp
  ${_r}/account_group_repository.h ${_r}/account_group_repository.cpp
  ${_r}/fiscal_year_repository.h ${_r}/fiscal_year_repository.cpp
  ${_r}/account_repository.h ${_r}/account_repository.cpp
  ${_r}/material_repository.h ${_r}/material_repository.cpp
  ${_r}/invoice_repository.h ${_r}/invoice_repository.cpp
  ${_r}/accounting_voucher_repository.h ${_r}/accounting_voucher_repository.cpp
)
target_sources(kez_access PRIVATE
  ${_r}/account_review_repository.h ${_r}/account_review_repository.cpp
  ${_r}/voucher_report_repository.h ${_r}/voucher_report_repository.cpp
  ${_r}/month_report_repository.h ${_r}/month_report_repository.cpp
  ${_r}/book_closing_repository.h ${_r}/book_closing_repository.cpp
  ${_r}/audit_trail_repository.h ${_r}/audit_trail_repository.cpp
  ${_r}/dashboard_repository.h ${_r}/dashboard_repository.cpp
)
