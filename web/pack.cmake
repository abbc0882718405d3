# Lays out the page beside the compiled game in OUT (build/web): copies the page's files (PAGE,
# from web/) and the icons (ICONS, to icons/), writes the service worker (web/sw.js) with the
# build's version (a hash of every file it keeps) and its file list, and puts NAME.gz beside
# each file worth compressing, for web/serve.py to send with "Content-Encoding: gzip".
#   cmake -DSOURCE=<repo> -DOUT=<build/web> -DPAGE="index.html|..." -DICONS="a.png|..." -P web/pack.cmake
string(REPLACE "|" ";" PAGE "${PAGE}")
string(REPLACE "|" ";" ICONS "${ICONS}")
foreach(f ${PAGE})
  configure_file(${SOURCE}/web/${f} ${OUT}/${f} COPYONLY)
endforeach()
# The remote tuning the page reads from its own origin: an empty object (every value its
# default) until the one serving the page puts its own there. Never kept by the worker: it is
# the server's word of the moment, and the game keeps the last good one itself.
if(NOT EXISTS ${OUT}/remote.json)
  file(WRITE ${OUT}/remote.json "{}\n")
endif()
file(MAKE_DIRECTORY ${OUT}/icons)
set(kept ./ ${PAGE} flipkicks.js flipkicks.wasm flipkicks.data)
foreach(icon ${ICONS})
  get_filename_component(name ${icon} NAME)
  configure_file(${icon} ${OUT}/icons/${name} COPYONLY)
  # The worker keeps the icons the page itself shows (index.html links them); the manifest's
  # large ones are fetched by the browser when it installs the app.
  if(name MATCHES "^flipkicks-(32|192)\\.png$")
    list(APPEND kept icons/${name})
  endif()
endforeach()

set(hashes "")
set(list "")
foreach(f ${kept})
  if(NOT f STREQUAL "./")
    file(SHA256 ${OUT}/${f} h)
    string(APPEND hashes "${f}:${h}\n")
  endif()
  string(APPEND list "\n  '${f}',")
endforeach()
string(SHA256 version "${hashes}")
string(SUBSTRING ${version} 0 16 KICKS_WEB_VERSION)
set(KICKS_WEB_FILES "${list}\n")
configure_file(${SOURCE}/web/sw.js ${OUT}/sw.js @ONLY)

# Zopfli (scripts/web installs it) writes gzip that any browser reads, some 5 % smaller than
# gzip -9 makes; gzip -9 where it is missing.
find_program(ZOPFLI zopfli)
if(ZOPFLI)
  set(compress ${ZOPFLI} -c)
else()
  set(compress gzip -9 -n -c)
endif()
foreach(f ${PAGE} sw.js flipkicks.js flipkicks.wasm flipkicks.data)
  if(${OUT}/${f} IS_NEWER_THAN ${OUT}/${f}.gz)
    execute_process(COMMAND ${compress} ${OUT}/${f} OUTPUT_FILE ${OUT}/${f}.gz RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${compress} failed on ${OUT}/${f}")
    endif()
  endif()
endforeach()
