# Warning flags shared by every target of the project (not by third-party headers).
add_library(kicks_warnings INTERFACE)
target_compile_options(kicks_warnings INTERFACE -Wall -Wextra -Wpedantic)
if(KICKS_WERROR)
  target_compile_options(kicks_warnings INTERFACE -Werror)
endif()
