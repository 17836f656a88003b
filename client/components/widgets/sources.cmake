# Widgets shared by every screen (part of kez_ui).
set(_w ${CMAKE_CURRENT_LIST_DIR})
target_sources(kez_ui PRIVATE
  ${_w}/app_snack.h ${_w}/app_snack.cpp
  ${_w}/persian_confirm_dialog.h ${_w}/persian_confirm_dialog.cpp
  ${_w}/dialog_scrim.h ${_w}/dialog_scrim.cpp
  ${_w}/widget_texts.h
  ${_w}/text_filters.h ${_w}/text_filters.cpp
  ${_w}/outlined_frame.h ${_w}/outlined_frame.cpp
  ${_w}/labeled_textbox.h ${_w}/labeled_textbox.cpp
  ${_w}/labele_attached_textbox.h ${_w}/labele_attached_textbox.cpp
  ${_w}/labeled_dropdown.h ${_w}/labeled_dropdown.cpp
  ${_w}/custom_dropdown.h ${_w}/custom_dropdown.cpp
  ${_w}/number_textfield.h ${_w}/number_textfield.cpp
  ${_w}/custom_button.h ${_w}/custom_button.cpp
  ${_w}/section_card.h ${_w}/section_card.cpp
  ${_w}/report_table.h ${_w}/report_table.cpp
  ${_w}/month_chart.h ${_w}/month_chart.cpp
  ${_w}/persian_datetime_textbox.h ${_w}/persian_datetime_textbox.cpp
  ${_w}/persian_date_picker.h ${_w}/persian_date_picker.cpp
)
target_sources(kez_ui PRIVATE
  ${_w}/form_texts.h ${_w}/form_toolbar.h ${_w}/form_toolbar.cpp
  ${_w}/../search/search_texts.h
  ${_w}/../search/kezsearch_controller.h ${_w}/../search/kezsearch_filter_field.h
  ${_w}/../search/kezsearch_rows_model.h ${_w}/../search/kezsearch_rows_model.cpp
  ${_w}/../search/kezsearch_modal.h ${_w}/../search/kezsearch_modal.cpp
  ${_w}/../search/kezsearch_screen.h ${_w}/../search/kezsearch_screen.cpp
  ${_w}/../search/kez_overlay_type_ahead.h ${_w}/../search/kez_overlay_type_ahead.cpp
)
target_sources(kez_ui PRIVATE
  ${_w}/brows_table_texts.h
  ${_w}/accounting_code_brows_table.h ${_w}/accounting_code_brows_table.cpp
)
