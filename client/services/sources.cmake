set(_s ${CMAKE_CURRENT_LIST_DIR})
target_sources(kez_access PRIVATE
  ${_s}/secure_store.h ${_s}/secure_store.cpp
  ${_s}/keychain_secure_store.h ${_s}/keychain_secure_store.cpp
  ${_s}/login_storage_service.h ${_s}/login_storage_service.cpp
  ${_s}/user_profile_storage_service.h ${_s}/user_profile_storage_service.cpp
)
