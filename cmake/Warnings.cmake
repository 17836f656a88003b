# kez_warnings: the warning set every target of ours links.
add_library(kez_warnings INTERFACE)
# Designated initializers that leave fields out are how copyWith patches are
# written; GCC 12 warns about them under -Wextra.
target_compile_options(kez_warnings INTERFACE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
if(KEZ_WERROR)
  target_compile_options(kez_warnings INTERFACE -Werror)
endif()
