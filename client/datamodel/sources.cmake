# Sources of kez_datamodel (Qt Core only): records, text and date operations,
# and the change-notifying controllers that hold no widget. RapidJSON (header
# only) is the parser under the records.
set(_d ${CMAKE_CURRENT_LIST_DIR})
target_sources(kez_datamodel PRIVATE
  ${_d}/name_value.h ${_d}/mapable.h ${_d}/json_error.h
  ${_d}/user_data.h ${_d}/user_data.cpp
  ${_d}/account_brows.h ${_d}/account_brows.cpp
  ${_d}/account_brows_payload_params.h ${_d}/account_brows_payload_params.cpp
  ${_d}/account_node.h ${_d}/account_node.cpp
  ${_d}/account_tree_params.h ${_d}/account_tree_params.cpp
  ${_d}/accounting_balance_id.h ${_d}/accounting_balance_id.cpp
  ${_d}/accounting_code.h ${_d}/accounting_code.cpp
  ${_d}/accounting_code_group.h ${_d}/accounting_code_group.cpp
  ${_d}/accounting_code_id.h ${_d}/accounting_code_id.cpp
  ${_d}/accounting_code_lists.h ${_d}/accounting_code_lists.cpp
  ${_d}/accounting_fiscal_year.h ${_d}/accounting_fiscal_year.cpp
  ${_d}/accounting_voucher.h ${_d}/accounting_voucher.cpp
  ${_d}/accounting_voucher_line.h ${_d}/accounting_voucher_line.cpp
  ${_d}/balance_data.h ${_d}/balance_data.cpp
  ${_d}/month_report.h ${_d}/month_report.cpp ${_d}/account_book_sink.h
  ${_d}/book_closing.h ${_d}/book_closing.cpp
  ${_d}/audit_trail.h ${_d}/audit_trail.cpp
  ${_d}/dashboard.h ${_d}/dashboard.cpp
  ${_d}/pasted_lines.h ${_d}/pasted_lines.cpp
  ${_d}/department.h ${_d}/department.cpp
  ${_d}/department_dependency.h ${_d}/department_dependency.cpp
  ${_d}/department_dependent.h ${_d}/department_dependent.cpp
  ${_d}/department_workshift.h ${_d}/department_workshift.cpp
  ${_d}/json_read.h ${_d}/json_read.cpp
  ${_d}/json_write.h ${_d}/json_write.cpp
  ${_d}/mapable.cpp
  ${_d}/invoice.h ${_d}/invoice.cpp
  ${_d}/material_group_data.h ${_d}/material_group_data.cpp
  ${_d}/material_group_material_data.h ${_d}/material_group_material_data.cpp
  ${_d}/material_or_service.h ${_d}/material_or_service.cpp
  ${_d}/material_property_data.h ${_d}/material_property_data.cpp
  ${_d}/material_property_item_data.h ${_d}/material_property_item_data.cpp
  ${_d}/measure_unit_data.h ${_d}/measure_unit_data.cpp
  ${_d}/measure_unit_define_data.h ${_d}/measure_unit_define_data.cpp
  ${_d}/measure_unit_define_det_data.h ${_d}/measure_unit_define_det_data.cpp
  ${_d}/orgchart_point.h ${_d}/orgchart_point.cpp
  ${_d}/orgchart_position.h ${_d}/orgchart_position.cpp
  ${_d}/permission_level.h ${_d}/permission_level.cpp
  ${_d}/permission_name.h ${_d}/permission_name.cpp
  ${_d}/person.h ${_d}/person.cpp
  ${_d}/person_email_address.h ${_d}/person_email_address.cpp
  ${_d}/person_phone_number.h ${_d}/person_phone_number.cpp
  ${_d}/person_type.h ${_d}/person_type.cpp
  ${_d}/personnel.h ${_d}/personnel.cpp
  ${_d}/point_simple_data.h ${_d}/point_simple_data.cpp
  ${_d}/search_result.h ${_d}/search_result.cpp
  ${_d}/tenant.h ${_d}/tenant.cpp
  ${_d}/tenant_material.h ${_d}/tenant_material.cpp
  ${_d}/user_data.h ${_d}/user_data.cpp
  ${_d}/work_shift.h ${_d}/work_shift.cpp
  ${_d}/work_time.h ${_d}/work_time.cpp
  ${_d}/text_runs.h ${_d}/text_runs.cpp
  ${_d}/../repository/jalali_calendar.h ${_d}/../repository/jalali_calendar.cpp
  ${_d}/../repository/extension_methods.h ${_d}/../repository/extension_methods.cpp
  ${_d}/../components/widgets/persian_date_controller.h ${_d}/../components/widgets/persian_date_controller.cpp
  ${_d}/../components/widgets/table_paging_controller.h ${_d}/../components/widgets/table_paging_controller.cpp
)
