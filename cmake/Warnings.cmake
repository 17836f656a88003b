# kez_warnings: the warning set every target of ours links.
add_library(kez_warnings INTERFACE)
target_compile_options(kez_warnings INTERFACE -Wall -Wextra -Wpedantic)
if(KEZ_WERROR)
  target_compile_options(kez_warnings INTERFACE -Werror)
endif()
