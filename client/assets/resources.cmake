# Bundled fonts and icons, fetched and checksummed by cmake/Fonts.cmake.
# Font Awesome's TTFs carry the solid, regular and brand code points the menu
# uses; the Material SVGs are the few standard icons the shared controls draw.
set(_kez_font_files
  ${KEZ_VAZIRMATN_DIR}/fonts/ttf/Vazirmatn-Regular.ttf
  ${KEZ_VAZIRMATN_DIR}/fonts/ttf/Vazirmatn-Medium.ttf
  ${KEZ_VAZIRMATN_DIR}/fonts/ttf/Vazirmatn-SemiBold.ttf
  ${KEZ_VAZIRMATN_DIR}/fonts/ttf/Vazirmatn-Bold.ttf
  ${KEZ_FONTAWESOME_DIR}/webfonts/fa-solid-900.ttf
  ${KEZ_FONTAWESOME_DIR}/webfonts/fa-regular-400.ttf
  ${KEZ_FONTAWESOME_DIR}/webfonts/fa-brands-400.ttf)
foreach(_f IN LISTS _kez_font_files)
  get_filename_component(_n ${_f} NAME)
  set_source_files_properties(${_f} PROPERTIES QT_RESOURCE_ALIAS ${_n})
endforeach()
qt_add_resources(kez_ui kez_fonts PREFIX /fonts FILES ${_kez_font_files})

set(_kez_icon_files)
foreach(_n clear calendar_month chevron_left chevron_right arrow_drop_down search add_circle remove_circle
    account_balance_wallet filter_alt arrow_forward expand_more account_tree
    edit delete save close check_circle cancel add content_paste)
  set(_f ${KEZ_MATERIAL_ICONS_DIR}/filled/${_n}.svg)
  set_source_files_properties(${_f} PROPERTIES QT_RESOURCE_ALIAS ${_n}.svg)
  list(APPEND _kez_icon_files ${_f})
endforeach()
qt_add_resources(kez_ui kez_icons PREFIX /icons FILES ${_kez_icon_files})

# Icons of the account review, month report and audit trail screens.
set(_kez_review_icon_files)
foreach(_n edit delete check close download save refresh calculate table_view print history)
  set(_f ${KEZ_MATERIAL_ICONS_DIR}/filled/${_n}.svg)
  set_source_files_properties(${_f} PROPERTIES QT_RESOURCE_ALIAS ${_n}.svg)
  list(APPEND _kez_review_icon_files ${_f})
endforeach()
qt_add_resources(kez_ui kez_review_icons PREFIX /icons FILES ${_kez_review_icon_files})
