# Installing like a desktop game (cmake --install) and the Debian package
# (cpack -G DEB). Included at the end of the top-level CMakeLists.txt.
include(GNUInstallDirs)

# The desktop id names the desktop entry and the metainfo and must never
# change once shipped; both it and the home page are placeholders under a
# reserved domain until the project has one of its own.
set(ZORVAT_APP_ID "org.example.Zorvat" CACHE STRING "Reverse-DNS id of the desktop entry and the metainfo")
set(ZORVAT_HOMEPAGE "https://zorvat.example.org" CACHE STRING "The project's home page")
set(ZORVAT_SCREENSHOT_URL "${ZORVAT_HOMEPAGE}/docs/screenshot-normal.png" CACHE STRING
    "Where software centres fetch the screenshot (docs/screenshot-normal.png)")
set(ZORVAT_MAINTAINER "Zorvat Dev <dev@zorvat.local>" CACHE STRING "Maintainer field of the package")
option(ZORVAT_ICONS "Draw the desktop icon at build time (needs fonts-noto-cjk)" ON)

# The game looks for its shipped settings relative to its own directory, so
# an installed tree can move to any prefix.
if(TARGET zorvat_app)
  get_target_property(_zorvat_app_type zorvat_app TYPE)
  if(NOT _zorvat_app_type STREQUAL "INTERFACE_LIBRARY")
    file(RELATIVE_PATH _zorvat_share_from_bin "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_FULL_DATADIR}/zorvat")
    target_compile_definitions(zorvat_app PRIVATE ZORVAT_SHARE_FROM_BIN="${_zorvat_share_from_bin}")
  endif()
endif()

if(TARGET zorvat)
  install(TARGETS zorvat RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES config/settings.json DESTINATION ${CMAKE_INSTALL_DATADIR}/zorvat)

set(_pkg_out ${CMAKE_BINARY_DIR}/packaging)
configure_file(packaging/zorvat.desktop.in ${_pkg_out}/${ZORVAT_APP_ID}.desktop @ONLY)
configure_file(packaging/zorvat.metainfo.xml.in ${_pkg_out}/${ZORVAT_APP_ID}.metainfo.xml @ONLY)
install(FILES ${_pkg_out}/${ZORVAT_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_pkg_out}/${ZORVAT_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Manual pages, compressed as Debian ships them.
find_program(ZORVAT_GZIP gzip REQUIRED)
set(_man_pages)
foreach(page zorvat.6 zorvat-cloud.6)
  configure_file(packaging/${page} ${_pkg_out}/${page} @ONLY)
  add_custom_command(OUTPUT ${_pkg_out}/${page}.gz
    COMMAND ${ZORVAT_GZIP} -9 -n -c ${_pkg_out}/${page} > ${_pkg_out}/${page}.gz
    DEPENDS ${_pkg_out}/${page} VERBATIM)
  list(APPEND _man_pages ${_pkg_out}/${page}.gz)
endforeach()
add_custom_target(zorvat_man ALL DEPENDS ${_man_pages})
install(FILES ${_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

# The icon, drawn by the game's own art code in the hicolor sizes.
# 192 and 512 are also the sizes a web app manifest asks for.
set(ZORVAT_ICON_SIZES 16 22 24 32 48 64 128 192 256 512)
if(ZORVAT_ICONS)
  find_package(ZLIB REQUIRED)
  add_executable(zorvat_icon tools/icon/zorvat_icon.cpp)
  target_link_libraries(zorvat_icon PRIVATE zorvat_sdl ZLIB::ZLIB)
  set(_icon_dir ${CMAKE_BINARY_DIR}/icons/hicolor)
  set(_icons)
  foreach(size ${ZORVAT_ICON_SIZES})
    list(APPEND _icons ${_icon_dir}/${size}x${size}/apps/zorvat.png)
  endforeach()
  # A build tool: fontconfig's caches held to the end are not a leak to report.
  add_custom_command(OUTPUT ${_icons}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
            $<TARGET_FILE:zorvat_icon> ${_icon_dir} ${ZORVAT_ICON_SIZES}
    DEPENDS zorvat_icon
    COMMENT "Drawing the icon at ${ZORVAT_ICON_SIZES} px" VERBATIM)
  add_custom_target(zorvat_icons ALL DEPENDS ${_icons})
  install(DIRECTORY ${_icon_dir} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
endif()

set(CPACK_PACKAGE_NAME zorvat)
set(CPACK_PACKAGE_VENDOR "Zorvat")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "peg solitaire dressed as Chinese chess")
set(CPACK_PACKAGE_DESCRIPTION
    "Peg solitaire on the 33-hole cross board, with Chinese-chess pieces: a piece kills another by jumping over it into an empty hole. Three modes (normal, chess, endless) with promoted chariots, horses and cannons, placement tokens, achievements and an online ranking. All text in the game is Chinese.\n\nThe package also holds zorvat-cloud, a local stand-in for the online ranking's cloud database.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZORVAT_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ZORVAT_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Found at run time (the font through fontconfig, libcurl at the first
# exchange), so shlibdeps cannot see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk, libcurl4")
# The system's trust store, for a real cloud host.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ca-certificates")
if(ZORVAT_DEV_LOGIN)
  message(STATUS "ZORVAT_DEV_LOGIN is on: a package made from this build accepts --dev-login; ship one from a build without it")
endif()
include(CPack)

# Tests of the installed tree and the package; not on sanitizer builds,
# whose binaries are not what is shipped.
if(ZORVAT_TESTS AND TARGET zorvat AND TARGET zorvat-cloud AND ZORVAT_ICONS
   AND NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize")
  string(REPLACE ";" " " _icon_sizes "${ZORVAT_ICON_SIZES}")
  foreach(t install deb)
    add_test(NAME packaging.${t}
      COMMAND bash ${CMAKE_SOURCE_DIR}/tests/packaging/${t}.sh ${CMAKE_BINARY_DIR} ${PROJECT_VERSION}
              ${ZORVAT_APP_ID} "${_icon_sizes}")
    # Both rewrite and put back the build's install manifest.
    set_tests_properties(packaging.${t} PROPERTIES TIMEOUT 240 LABELS packaging RESOURCE_LOCK zorvat_install_manifest)
  endforeach()
endif()
