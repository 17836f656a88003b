# Widgets shared by every screen (part of kez_ui).
set(_w ${CMAKE_CURRENT_LIST_DIR})
target_sources(kez_ui PRIVATE
  ${_w}/app_snack.h ${_w}/app_snack.cpp
  ${_w}/persian_confirm_dialog.h ${_w}/persian_confirm_dialog.cpp
)
