set(_r ${CMAKE_CURRENT_LIST_DIR})
target_sources(kez_access PRIVATE
  ${_r}/api_client.h ${_r}/api_client.cpp
  ${_r}/completion.h
  ${_r}/api_request.h ${_r}/api_request.cpp
  ${_r}/auth_messages.h ${_r}/auth_messages.cpp
  ${_r}/auth_repository.h ${_r}/auth_repository.cpp
  ${_r}/session_repository.h ${_r}/session_repository.cpp
  ${_r}/repository_texts.h
  ${_r}/client_settings.h ${_r}/client_settings.cpp
)
