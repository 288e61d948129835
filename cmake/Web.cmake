# The browser build, configured with Emscripten's toolchain file. The C
# libraries come from tools/web/build-libs.sh, built from Debian's source
# packages; nothing is downloaded.
set(ZORVAT_WEB_PREFIX "$ENV{HOME}/.cache/zorvat-web/prefix" CACHE PATH "Where tools/web/build-libs.sh installed the libraries")
if(NOT EXISTS "${ZORVAT_WEB_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "no web libraries in ${ZORVAT_WEB_PREFIX}: run tools/web/build-libs.sh")
endif()
find_program(PYFTSUBSET pyftsubset REQUIRED)
# The subsetting script needs fontTools: it runs on pyftsubset's own Python.
file(STRINGS "${PYFTSUBSET}" _shebang LIMIT_COUNT 1)
string(REGEX REPLACE "^#! *([^ ]+).*" "\\1" ZORVAT_FONTTOOLS_PYTHON "${_shebang}")
set(ZORVAT_WEB_FONT_DIR "/usr/share/fonts/opentype/noto" CACHE PATH "Where the Noto CJK collections are")

# The game's threads (cloud worker, adviser, warm-up) run as Web Workers on
# one shared memory: every object is built with -pthread.
set(_web_flags -pthread -fexceptions)
add_compile_options(${_web_flags})
add_link_options(${_web_flags})
# Float to integer without a range check around each (the pictures' and the
# sounds' inner loops are full of them). Every browser with the shared memory
# the threads need has it.
add_compile_options(-mnontrapping-fptoint)

# emcc's JavaScript passes need Debian's node-acorn, which a node from
# elsewhere than Debian does not look for by itself.
if(IS_DIRECTORY /usr/share/nodejs)
  set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env "NODE_PATH=/usr/share/nodejs")
endif()

function(zorvat_web_lib name)
  add_library(${name} INTERFACE IMPORTED)
  cmake_parse_arguments(W "" "" "LIBS;INCLUDES;DEFINES" ${ARGN})
  set(_libs "")
  foreach(l ${W_LIBS})
    list(APPEND _libs "${ZORVAT_WEB_PREFIX}/lib/lib${l}.a")
  endforeach()
  set(_inc "")
  foreach(i ${W_INCLUDES})
    list(APPEND _inc "${ZORVAT_WEB_PREFIX}/${i}")
  endforeach()
  set_target_properties(${name} PROPERTIES INTERFACE_LINK_LIBRARIES "${_libs}"
    INTERFACE_INCLUDE_DIRECTORIES "${_inc}" INTERFACE_COMPILE_DEFINITIONS "${W_DEFINES}")
endfunction()

zorvat_web_lib(PkgConfig::SDL2 LIBS SDL2_ttf harfbuzz freetype SDL2_mixer SDL2
  INCLUDES include/SDL2)
zorvat_web_lib(PkgConfig::SQLITE LIBS sqlite3 INCLUDES include)
# No fontconfig: the faces are files of the site's own, named by family.
zorvat_web_lib(PkgConfig::FONTCONFIG DEFINES ZORVAT_NO_FONTCONFIG=1 ZORVAT_FONT_DIR="/fonts")
zorvat_web_lib(PkgConfig::CURL)
zorvat_web_lib(nlohmann_json::nlohmann_json INCLUDES include)

# The site: index.html, settings.json, index.js, index.wasm, index.data (the
# faces), index.worker.js, manifest.webmanifest, sw.js and the icons, in
# <build>/site.
# Workers made before main() for the game's threads, and the heap they
# share, which the page makes (tools/web/index.html): its first and largest
# sizes, in 64 KiB pages.
set(ZORVAT_WEB_POOL 6)
set(ZORVAT_WEB_HEAP 134217728)
set(ZORVAT_WEB_HEAP_MAX 2147483648)
math(EXPR ZORVAT_WEB_HEAP_PAGES "${ZORVAT_WEB_HEAP} / 65536")
math(EXPR ZORVAT_WEB_HEAP_MAX_PAGES "${ZORVAT_WEB_HEAP_MAX} / 65536")

function(zorvat_web_site target)
  set(_site "${CMAKE_BINARY_DIR}/site")
  set(_fonts "${CMAKE_BINARY_DIR}/web-fonts")
  set(_web "${CMAKE_SOURCE_DIR}/tools/web")
  # The characters the game can show: every character of the sources'
  # texts; the list is made again when a source changes.
  file(GLOB_RECURSE _text_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.cpp ${CMAKE_SOURCE_DIR}/src/*.h
       ${CMAKE_SOURCE_DIR}/config/*.json)
  set(_faces "${_fonts}/noto-sans-cjk-sc.otf" "${_fonts}/noto-sans-cjk-sc-bold.otf" "${_fonts}/noto-serif-cjk-sc-bold.otf")
  add_custom_command(OUTPUT ${_faces}
    COMMAND "${ZORVAT_FONTTOOLS_PYTHON}" "${_web}/subset_fonts.py" --out "${_fonts}" --fonts "${ZORVAT_WEB_FONT_DIR}"
            --pyftsubset "${PYFTSUBSET}" ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/config
    DEPENDS ${_text_sources} "${_web}/subset_fonts.py"
    COMMENT "Subsetting the Chinese faces to the game's characters" VERBATIM)
  add_custom_target(zorvat_web_fonts DEPENDS ${_faces})
  add_dependencies(${target} zorvat_web_fonts)

  set_target_properties(${target} PROPERTIES OUTPUT_NAME index SUFFIX ".js"
    RUNTIME_OUTPUT_DIRECTORY "${_site}"
    LINK_DEPENDS "${_web}/pre.js;${_web}/library-funcs.json;${_web}/thread_start.js;${_faces}")
  # The runtime's worker script, made again at every link, gets the page's
  # early start of the threads added to its end.
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND python3 -c "import sys; open(sys.argv[1], 'a').write(open(sys.argv[2]).read())"
            "${_site}/index.worker.js" "${_web}/thread_start.js"
    VERBATIM)
  # The page is ours; emcc makes the script, the wasm and the data.
  # It names the count of the threads' workers it starts itself.
  configure_file("${_web}/index.html" "${_site}/index.html" @ONLY)
  # The settings are a file of the site beside the page, so a host points a
  # build at its cloud by editing site/settings.json, without building again.
  set(ZORVAT_WEB_SETTINGS "${CMAKE_SOURCE_DIR}/config/settings.json" CACHE FILEPATH
      "The game's settings the web build's site/settings.json is made from")
  add_custom_command(OUTPUT "${_site}/settings.json"
    COMMAND python3 "${_web}/web_settings.py" "${ZORVAT_WEB_SETTINGS}" "${_site}/settings.json"
    DEPENDS "${ZORVAT_WEB_SETTINGS}" "${_web}/web_settings.py"
    COMMENT "Writing the page's settings" VERBATIM)
  add_custom_target(zorvat_web_page ALL DEPENDS "${_site}/index.html" "${_site}/settings.json")
  # The manifest and the service worker, versioned by a hash of the files it
  # keeps: made after the link, from the files as built.
  set(ZORVAT_WEB_ICONS "" CACHE PATH "A hicolor folder drawn by zorvat_icon, for the manifest's icons (optional)")
  set(_icon_pngs "")
  if(ZORVAT_WEB_ICONS)
    file(GLOB _icon_pngs CONFIGURE_DEPENDS "${ZORVAT_WEB_ICONS}/*/apps/zorvat.png")
  endif()
  add_custom_command(OUTPUT "${_site}/sw.js" "${_site}/manifest.webmanifest"
    COMMAND python3 "${_web}/make_offline.py" --site "${_site}" --icons "${ZORVAT_WEB_ICONS}"
    DEPENDS ${target} "$<TARGET_FILE:${target}>" "${_site}/index.html" "${_site}/settings.json"
            "${_web}/make_offline.py" "${_web}/sw.js"
            ${_icon_pngs}
    COMMENT "Writing the manifest and the service worker" VERBATIM)
  add_custom_target(zorvat_web_offline ALL DEPENDS "${_site}/sw.js" "${_site}/manifest.webmanifest")
  target_link_options(${target} PRIVATE
    # The pool's workers are made by the page as it starts (index.html),
    # which has main() start with the module instead of once they have all
    # loaded it: a thread made before its worker is in runs when it is
    # (tools/web/thread_start.js), and what the first frame needs meanwhile
    # the page's thread draws itself.
    "SHELL:-s PTHREAD_POOL_SIZE=${ZORVAT_WEB_POOL}"
    # The heap grows when it must (the adviser's 16 MB table and its
    # searchers' stacks come with the first hint); a fixed heap for every
    # case would be asked of every phone at the start. emcc warns that JavaScript then reads the heap through checked
    # views: ours reads it only at calls into the page (audio, GL uploads,
    # the files), where that costs nothing that shows.
    "SHELL:-s ALLOW_MEMORY_GROWTH=1"
    -Wno-pthreads-mem-growth
    "SHELL:-s INITIAL_MEMORY=${ZORVAT_WEB_HEAP}"
    "SHELL:-s MAXIMUM_MEMORY=${ZORVAT_WEB_HEAP_MAX}"
    "SHELL:-s FETCH=1"
    "SHELL:-s EXIT_RUNTIME=0"
    "SHELL:-s ENVIRONMENT=web,worker"
    "SHELL:-s EXPORTED_RUNTIME_METHODS=['FS','ENV','ccall']"
    # By default every WebGL extension the browser offers is switched on as
    # the context is made, each a round trip to the browser's GPU side (33
    # of them, 40-90 ms before the first frame). SDL's renderer draws with
    # plain WebGL 1 and the game blends only with BLEND and NONE, which need
    # none of them.
    "SHELL:-s GL_SUPPORT_AUTOMATIC_ENABLE_EXTENSIONS=0"
    # SDL's browser audio and its callbacks call these; it also resumes the
    # audio at the first touch, click or key, as browsers require.
    # (a file: the names begin with "$", which the shell would expand)
    "SHELL:-s DEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${_web}/library-funcs.json"
    -lidbfs.js
    "SHELL:--pre-js ${_web}/pre.js"
    "SHELL:--preload-file ${_fonts}@/fonts")
endfunction()
