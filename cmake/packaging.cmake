# Installation layout and the Debian packages (CPack DEB, one package per
# component): kez-acc (the client with its menu entry, AppStream metainfo and
# icon) and kez-server (kez_server and kez_update_server as system services).
#   cmake --preset package && cmake --build --preset package && (cd build/package && cpack)
# scripts/check-packages installs them into a clean Debian 12 root.
include(GNUInstallDirs)

set(_pkg ${PROJECT_SOURCE_DIR}/packaging)
set(_gen ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${_gen})

# Debian wants the changelog compressed reproducibly (no name, no time stamp).
foreach(_component client server)
  file(MAKE_DIRECTORY ${_gen}/${_component})
  execute_process(COMMAND gzip -9nc ${_pkg}/debian/changelog
                  OUTPUT_FILE ${_gen}/${_component}/changelog.Debian.gz COMMAND_ERROR_IS_FATAL ANY)
endforeach()

if(TARGET kez_acc)
  install(TARGETS kez_acc RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT client)
  install(FILES ${_pkg}/ir.kez.kez_acc.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT client)
  install(FILES ${_pkg}/ir.kez.kez_acc.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT client)
  install(FILES ${_pkg}/icons/ir.kez.kez_acc.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
          COMPONENT client)
  install(FILES ${_pkg}/debian/copyright ${_gen}/client/changelog.Debian.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kez-acc COMPONENT client)
endif()

if(TARGET kez_server AND TARGET kez_update_server)
  install(TARGETS kez_server kez_update_server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
  install(FILES ${_pkg}/kez-server.service ${_pkg}/kez-update-server.service
          DESTINATION /lib/systemd/system COMPONENT server)
  install(FILES ${_pkg}/kez-server.conf ${_pkg}/kez-update-server.conf
          DESTINATION /etc/kez-server COMPONENT server)
  install(FILES ${_pkg}/debian/copyright ${_gen}/server/changelog.Debian.gz ${_pkg}/debian/README.Debian
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kez-server COMPONENT server)
endif()

set(CPACK_PACKAGE_NAME kez)
set(CPACK_PACKAGE_VENDOR "KEZ")
set(CPACK_PACKAGE_CONTACT "KEZ <support@kez.ir>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL client server)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "KEZ <support@kez.ir>")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://kez.ir/")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_CLIENT_PACKAGE_NAME kez-acc)
set(CPACK_DEBIAN_CLIENT_PACKAGE_SECTION misc)
# The summary line, then the long description (CPack indents it).
set(CPACK_COMPONENT_CLIENT_DESCRIPTION "KEZ accounting client
The desktop client of the KEZ bookkeeping system for small businesses:
chart of accounts, vouchers, goods and services, invoices and reports, in
Persian, right to left, with Jalali dates. It works against a KEZ server.")

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME kez-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "adduser")
set(CPACK_COMPONENT_SERVER_DESCRIPTION "KEZ accounting server and update server
kez_server keeps the books of the KEZ bookkeeping system (SQLite, or
PostgreSQL) and serves the clients over HTTPS. kez_update_server serves
signed client releases to KEZUpdater. Both run as systemd services under
their own system user.")
# CPack takes control files by their final names.
configure_file(${_pkg}/debian/server-postinst ${_gen}/server/postinst COPYONLY)
configure_file(${_pkg}/debian/server-prerm ${_gen}/server/prerm COPYONLY)
configure_file(${_pkg}/debian/server-postrm ${_gen}/server/postrm COPYONLY)
configure_file(${_pkg}/debian/server-conffiles ${_gen}/server/conffiles COPYONLY)
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
  ${_gen}/server/postinst ${_gen}/server/prerm ${_gen}/server/postrm ${_gen}/server/conffiles)

include(CPack)
