set(_b ${CMAKE_CURRENT_LIST_DIR})
target_sources(kez_blocs PRIVATE
  ${_b}/base_state.h ${_b}/base_state.cpp
  ${_b}/bloc.h ${_b}/bloc.cpp
)
