# Warning flags shared by every target of the project (not by third-party headers).
add_library(kicks_warnings INTERFACE)
target_compile_options(kicks_warnings INTERFACE -Wall -Wextra -Wpedantic)
# GCC 12 reports -Wrestrict inside libstdc++'s string concatenation at -O2, a known false
# positive of that release; it says nothing about our code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(kicks_warnings INTERFACE -Wno-restrict)
endif()
if(KICKS_WERROR)
  target_compile_options(kicks_warnings INTERFACE -Werror)
endif()
