# Fetches the pinned font packages from the npm registry once, verifies each
# tarball against its SHA-256 and unpacks it under the build tree. The
# tarballs are cached in KEZ_FONT_CACHE so that rebuilds need no network.
set(KEZ_FONT_CACHE "$ENV{HOME}/.cache/kez/npm" CACHE PATH "Where the pinned npm tarballs are kept")

function(kez_fetch_npm_package name version sha256 out_dir_var)
  string(REPLACE "@" "" _flat "${name}")
  string(REPLACE "/" "-" _flat "${_flat}")
  set(_tgz "${KEZ_FONT_CACHE}/${_flat}-${version}.tgz")
  if(EXISTS "${_tgz}")
    file(SHA256 "${_tgz}" _have)
    if(NOT _have STREQUAL sha256)
      file(REMOVE "${_tgz}")
    endif()
  endif()
  if(NOT EXISTS "${_tgz}")
    find_program(NPM_PROGRAM npm REQUIRED)
    file(MAKE_DIRECTORY "${KEZ_FONT_CACHE}")
    execute_process(
      COMMAND ${NPM_PROGRAM} pack "${name}@${version}" --pack-destination "${KEZ_FONT_CACHE}" --silent
      RESULT_VARIABLE _rc OUTPUT_QUIET)
    if(NOT _rc EQUAL 0 OR NOT EXISTS "${_tgz}")
      message(FATAL_ERROR "Could not fetch ${name}@${version} from the npm registry")
    endif()
    file(SHA256 "${_tgz}" _have)
    if(NOT _have STREQUAL sha256)
      file(REMOVE "${_tgz}")
      message(FATAL_ERROR "Checksum mismatch for ${name}@${version}: ${_have}")
    endif()
  endif()
  set(_dest "${CMAKE_BINARY_DIR}/npm/${_flat}-${version}")
  if(NOT EXISTS "${_dest}/package/package.json")
    file(ARCHIVE_EXTRACT INPUT "${_tgz}" DESTINATION "${_dest}")
  endif()
  set(${out_dir_var} "${_dest}/package" PARENT_SCOPE)
endfunction()

kez_fetch_npm_package(vazirmatn 33.0.3
  9506e9e6a27e62b353c04a136c27de0cc3aa9e434658b45a6363f7c98c357090 KEZ_VAZIRMATN_DIR)
kez_fetch_npm_package(@fortawesome/fontawesome-free 6.7.2
  794284b4ac7f3e30825bbeea1a073f542c45dff83f8146625f600f1015c9d52b KEZ_FONTAWESOME_DIR)
kez_fetch_npm_package(@material-design-icons/svg 0.14.15
  ad2e66e39dce7fd92a290b5dd8e8268cd0a471baa588f41b184782d6546202ed KEZ_MATERIAL_ICONS_DIR)
