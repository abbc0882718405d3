# The browser build: the engine and the game compiled by em++ (clang 14, libc++ 13) into
# build/web/: index.html (the page), flipkicks.js, flipkicks.wasm and flipkicks.data (the assets
# and the fonts), plus kicks_tests.js, the unit tests run by Node.
#
# Debian's header-only libraries are reached through an include directory of their own:
# -isystem /usr/include would put glibc's headers ahead of emscripten's.
set(KICKS_SQLITE_DIR "" CACHE PATH "directory of the SQLite amalgamation (sqlite3.c, sqlite3.h)")
if(NOT EXISTS "${KICKS_SQLITE_DIR}/sqlite3.c")
  message(FATAL_ERROR "KICKS_SQLITE_DIR (${KICKS_SQLITE_DIR}) holds no sqlite3.c; scripts/web fetches it")
endif()

set(KICKS_WEB_INCLUDE ${CMAKE_BINARY_DIR}/include)
file(MAKE_DIRECTORY ${KICKS_WEB_INCLUDE})
foreach(dir glm nlohmann spdlog fmt CLI stb gtest gmock)
  if(NOT EXISTS ${KICKS_WEB_INCLUDE}/${dir})
    file(CREATE_LINK /usr/include/${dir} ${KICKS_WEB_INCLUDE}/${dir} SYMBOLIC)
  endif()
endforeach()

# The game's content errors and the store's failures travel as exceptions inside the engine.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

add_library(kicks_web_deps INTERFACE)
target_include_directories(kicks_web_deps SYSTEM INTERFACE ${KICKS_WEB_INCLUDE} ${KICKS_WEB_INCLUDE}/stb ${KICKS_SQLITE_DIR})
target_compile_definitions(kicks_web_deps INTERFACE FMT_HEADER_ONLY SPDLOG_HEADER_ONLY SPDLOG_FMT_EXTERNAL)

# SQLite in one thread; exclusive locking keeps the write-ahead log's index in the heap, as a
# browser has no shared memory between pages to offer it. Optimised for size: at -O3 it takes
# 140 KB more of the compressed download (a seventh of the code), for the few statements a
# save runs.
add_library(kicks_sqlite STATIC ${KICKS_SQLITE_DIR}/sqlite3.c)
target_compile_definitions(kicks_sqlite PRIVATE SQLITE_THREADSAFE=0 SQLITE_OMIT_LOAD_EXTENSION
                                                SQLITE_DEFAULT_LOCKING_MODE=1 SQLITE_DQS=0)
target_compile_options(kicks_sqlite PRIVATE -w -Os)

set(KICKS_ASSET_DIR "/assets")

file(GLOB STAGE_SOURCES CONFIGURE_DEPENDS src/stage/*.cpp src/stage/detail/*.cpp)
add_library(stage STATIC ${STAGE_SOURCES})
target_include_directories(stage PUBLIC src)
target_compile_definitions(stage PUBLIC KICKS_ASSET_DIR="${KICKS_ASSET_DIR}")
target_link_libraries(stage PUBLIC kicks_web_deps kicks_sqlite kicks_warnings)

# The desktop renderer and OpenAL audio run as they are on WebGL 2 and emscripten's OpenAL; the
# SDL window is replaced by the canvas.
file(GLOB STAGE_WEB_SOURCES CONFIGURE_DEPENDS src/stage/web/*.cpp)
add_library(stage_web STATIC ${STAGE_WEB_SOURCES} src/stage/desktop/renderer.cpp src/stage/desktop/renderer_gl.cpp
                             src/stage/desktop/renderer_ui.cpp src/stage/desktop/font_atlas.cpp
                             src/stage/desktop/png_file.cpp src/stage/desktop/openal_audio.cpp)
target_link_libraries(stage_web PUBLIC stage)

file(GLOB_RECURSE KICKS_SOURCES CONFIGURE_DEPENDS src/core/*.cpp src/runner/*.cpp src/economy/*.cpp
     src/meta/*.cpp src/services/*.cpp src/game/*.cpp)
add_library(kicks STATIC ${KICKS_SOURCES})
target_link_libraries(kicks PUBLIC stage)

# The app's front ends but the SDL one; web/WebFrontEnd.cpp plays in the canvas instead.
file(GLOB APP_SOURCES CONFIGURE_DEPENDS app/*.cpp)
list(REMOVE_ITEM APP_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/app/main.cpp ${CMAKE_CURRENT_SOURCE_DIR}/app/DesktopFrontEnd.cpp)
add_library(kicks_app STATIC ${APP_SOURCES} web/WebFrontEnd.cpp)
target_include_directories(kicks_app PUBLIC app)
target_compile_definitions(kicks_app PRIVATE KICKS_VERSION="${PROJECT_VERSION}")
target_link_libraries(kicks_app PUBLIC kicks stage_web)

# The assets as the page downloads them (build/web/pack/assets): the same files, the JSON
# without its whitespace and the fonts cut to the characters the game can draw (the fonts are
# among the assets, assets/fonts). web/pack_assets.py reads the text of the content and of the
# code for those; its font tables come from Debian's python3-fonttools (scripts/web installs it).
set(KICKS_WEB_PYTHON /usr/bin/python3 CACHE FILEPATH "the Python with fontTools that packs the page's assets")
file(GLOB_RECURSE KICKS_ASSET_FILES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/assets/*)
set(KICKS_PACKED_ASSETS ${CMAKE_BINARY_DIR}/pack/assets)
add_custom_command(OUTPUT ${KICKS_PACKED_ASSETS}.stamp
                   COMMAND ${KICKS_WEB_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/web/pack_assets.py
                           ${CMAKE_CURRENT_SOURCE_DIR}/assets ${KICKS_PACKED_ASSETS}
                           --scan ${CMAKE_CURRENT_SOURCE_DIR}/src --scan ${CMAKE_CURRENT_SOURCE_DIR}/app
                           --scan ${CMAKE_CURRENT_SOURCE_DIR}/web
                   DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/web/pack_assets.py ${KICKS_ASSET_FILES} ${STAGE_SOURCES}
                           ${STAGE_WEB_SOURCES} ${KICKS_SOURCES} ${APP_SOURCES}
                   VERBATIM)
add_custom_target(web_assets DEPENDS ${KICKS_PACKED_ASSETS}.stamp)

add_executable(flipkicks app/main.cpp)
target_link_libraries(flipkicks PRIVATE kicks_app)
add_dependencies(flipkicks web_assets)
set(KICKS_WEB_LINK
    -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -lopenal -lidbfs.js -sALLOW_MEMORY_GROWTH=1 -sTOTAL_STACK=1048576
    -sMODULARIZE=0 -sEXIT_RUNTIME=0 -sENVIRONMENT=web,node
    "-sEXPORTED_RUNTIME_METHODS=['FS','ccall']" "-sEXPORTED_FUNCTIONS=['_main','_malloc','_free']"
    "SHELL:--preload-file ${KICKS_PACKED_ASSETS}@/assets")
target_link_options(flipkicks PRIVATE ${KICKS_WEB_LINK})
set_target_properties(flipkicks PROPERTIES SUFFIX ".js")
# New content is packed again (and so makes a new service worker version).
set_property(TARGET flipkicks APPEND PROPERTY LINK_DEPENDS ${KICKS_PACKED_ASSETS}.stamp)

# The page is the project's own: emscripten's html output cannot be minified at -O2 here.
# Around it: the web app manifest and its icons (packaging/icons), and the service worker that
# keeps the page, the code and the data for an offline start. web/pack.cmake writes the worker
# with the build's version and file list, and a gzip copy beside each file a server can send
# compressed (web/serve.py does).
file(GLOB KICKS_WEB_ICONS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/icons/flipkicks-*.png)
set(KICKS_WEB_PAGE_FILES index.html page.js manifest.webmanifest)
set(KICKS_WEB_PAGE_OUTPUTS)
foreach(f ${KICKS_WEB_PAGE_FILES})
  list(APPEND KICKS_WEB_PAGE_OUTPUTS ${CMAKE_BINARY_DIR}/${f})
endforeach()
string(REPLACE ";" "|" page_arg "${KICKS_WEB_PAGE_FILES}")
string(REPLACE ";" "|" icons_arg "${KICKS_WEB_ICONS}")
add_custom_command(OUTPUT ${KICKS_WEB_PAGE_OUTPUTS} ${CMAKE_BINARY_DIR}/sw.js
                   COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_CURRENT_SOURCE_DIR} -DOUT=${CMAKE_BINARY_DIR}
                           -DPAGE=${page_arg} -DICONS=${icons_arg}
                           -P ${CMAKE_CURRENT_SOURCE_DIR}/web/pack.cmake
                   DEPENDS flipkicks ${CMAKE_CURRENT_SOURCE_DIR}/web/pack.cmake ${CMAKE_CURRENT_SOURCE_DIR}/web/sw.js
                           ${CMAKE_CURRENT_SOURCE_DIR}/web/index.html ${CMAKE_CURRENT_SOURCE_DIR}/web/page.js
                           ${CMAKE_CURRENT_SOURCE_DIR}/web/manifest.webmanifest ${KICKS_WEB_ICONS}
                   VERBATIM)
add_custom_target(web_page ALL DEPENDS ${KICKS_WEB_PAGE_OUTPUTS} ${CMAKE_BINARY_DIR}/sw.js)

if(KICKS_BUILD_TESTS)
  # The unit tests as WebAssembly under Node, reading the real file system (NODERAWFS) for the
  # assets, the fixtures and temporary directories. The window, OpenAL-device and fork tests
  # stay native.
  add_library(kicks_gtest STATIC /usr/src/googletest/googletest/src/gtest-all.cc
                                 /usr/src/googletest/googlemock/src/gmock-all.cc)
  target_include_directories(kicks_gtest PRIVATE /usr/src/googletest/googletest /usr/src/googletest/googlemock)
  target_link_libraries(kicks_gtest PUBLIC kicks_web_deps)
  target_compile_options(kicks_gtest PRIVATE -w)
  file(GLOB_RECURSE TEST_SOURCES CONFIGURE_DEPENDS tests/*.cpp)
  list(REMOVE_ITEM TEST_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/stage/desktop_test.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/tests/stage/openal_test.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/tests/stage/render_alloc_test.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/tests/stage/window_test.cpp)  # the desktop window and its helpers
  add_executable(kicks_tests ${TEST_SOURCES})
  target_include_directories(kicks_tests PRIVATE tests)
  target_compile_definitions(kicks_tests PRIVATE KICKS_FIXTURE_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures")
  target_link_libraries(kicks_tests PRIVATE kicks_app kicks_gtest)
  target_link_options(kicks_tests PRIVATE -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -lopenal -lidbfs.js -sNODERAWFS=1 --pre-js ${CMAKE_CURRENT_SOURCE_DIR}/tests/web/node_env.js -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH=1
                      -sTOTAL_STACK=4194304 -sEXIT_RUNTIME=1)
  set_target_properties(kicks_tests PROPERTIES SUFFIX ".js")
  set_property(TARGET kicks_tests APPEND PROPERTY LINK_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/web/node_env.js)
endif()
