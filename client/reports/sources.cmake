# kez_reports: the voucher print and sheet and the voucher journal. Widgets side
# (a progress dialog, the printer); the layers below it and no state holder.
find_package(PkgConfig REQUIRED)
pkg_check_modules(KEZ_PANGO REQUIRED IMPORTED_TARGET pangocairo pangofc fontconfig cairo-pdf)
pkg_check_modules(KEZ_XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
find_package(Qt6 6.4 REQUIRED COMPONENTS Concurrent PrintSupport)
set(_rp ${CMAKE_CURRENT_LIST_DIR})
add_library(kez_reports STATIC
  ${_rp}/report_texts.h ${_rp}/voucher_report_texts.h
  ${_rp}/report_fonts.h ${_rp}/report_fonts.cpp
  ${_rp}/report_files.h ${_rp}/report_files.cpp
  ${_rp}/report_written_notice.h ${_rp}/report_written_notice.cpp
  ${_rp}/rtl_page_document.h ${_rp}/rtl_page_document.cpp
  ${_rp}/voucher_report_writers.h ${_rp}/voucher_report_writers.cpp
  ${_rp}/voucher_report_generator.h ${_rp}/voucher_report_generator.cpp
  ${_rp}/voucher_journal.h ${_rp}/voucher_journal.cpp
  ${_rp}/table_report.h ${_rp}/table_report.cpp
  ${_rp}/account_book_files.h ${_rp}/account_book_files.cpp
)
target_link_libraries(kez_reports
  PUBLIC kez_access Qt6::Widgets Qt6::Concurrent Qt6::PrintSupport
  PRIVATE PkgConfig::KEZ_PANGO PkgConfig::KEZ_XLSXWRITER kez_warnings)
# The fonts the documents embed, read by fontconfig from a copy on disk.
foreach(_f Vazirmatn-Regular.ttf Vazirmatn-Bold.ttf)
  set_source_files_properties(${KEZ_VAZIRMATN_DIR}/fonts/ttf/${_f} PROPERTIES QT_RESOURCE_ALIAS ${_f})
endforeach()
qt_add_resources(kez_reports kez_report_fonts PREFIX /report-fonts
  FILES ${KEZ_VAZIRMATN_DIR}/fonts/ttf/Vazirmatn-Regular.ttf ${KEZ_VAZIRMATN_DIR}/fonts/ttf/Vazirmatn-Bold.ttf)
target_link_libraries(kez_ui PUBLIC kez_reports)
# The voucher form's print and export actions (widgets side).
target_sources(kez_ui PRIVATE ${_rp}/voucher_print_actions.h ${_rp}/voucher_print_actions.cpp
  ${_rp}/table_report_actions.h ${_rp}/table_report_actions.cpp)
