# Sources of kez_datamodel (Qt Core only): records, text and date operations,
# and the change-notifying controllers that hold no widget.
set(_d ${CMAKE_CURRENT_LIST_DIR})
target_sources(kez_datamodel PRIVATE
  ${_d}/name_value.h
  ${_d}/../repository/jalali_calendar.h ${_d}/../repository/jalali_calendar.cpp
  ${_d}/../repository/extension_methods.h ${_d}/../repository/extension_methods.cpp
  ${_d}/../components/widgets/persian_date_controller.h ${_d}/../components/widgets/persian_date_controller.cpp
  ${_d}/../components/widgets/table_paging_controller.h ${_d}/../components/widgets/table_paging_controller.cpp
)
