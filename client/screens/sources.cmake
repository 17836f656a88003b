# The main layout, its menu and dialogs, and the dashboard.
set(_sc ${CMAKE_CURRENT_LIST_DIR})
target_sources(kez_ui PRIVATE
  ${_sc}/shell_texts.h
  ${_sc}/main_menu.h ${_sc}/main_menu.cpp
  ${_sc}/shell_services.h
  ${_sc}/side_menu.h ${_sc}/side_menu.cpp
  ${_sc}/role_selector.h ${_sc}/role_selector.cpp
  ${_sc}/main_layout.h ${_sc}/main_layout.cpp
  ${_sc}/security_data_dialog.h ${_sc}/security_data_dialog.cpp
  ${_sc}/dashboard_screen.h ${_sc}/dashboard_screen.cpp
  ${_sc}/invoice_texts.h
  ${_sc}/invoice_form_screen.h ${_sc}/invoice_form_screen.cpp
  ${_sc}/customers_screen.h ${_sc}/customers_screen.cpp
)
# Standard icons of the menu, title bar and dialogs.
set(_kez_shell_icons)
foreach(_n dashboard receipt_long edit_note people bar_chart book swap_horiz account_circle settings logout person
           menu refresh)
  set(_f ${KEZ_MATERIAL_ICONS_DIR}/filled/${_n}.svg)
  set_source_files_properties(${_f} PROPERTIES QT_RESOURCE_ALIAS ${_n}.svg)
  list(APPEND _kez_shell_icons ${_f})
endforeach()
qt_add_resources(kez_ui kez_shell_icons PREFIX /icons FILES ${_kez_shell_icons})
