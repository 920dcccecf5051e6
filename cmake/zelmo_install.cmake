# Install rules and the Debian packages (scripts/package.sh runs cpack on a Release tree).
#
# An installed tree keeps the build tree's shape below a private folder, so that the host finds
# the module where it always does ("data" beside the real program) and the module finds the
# QR scanner program beside itself:
#   bin/ZelmoOffice                         -> ../lib/<arch>/zelmo-office/ZelmoOffice
#   lib/<arch>/zelmo-office/ZelmoOffice     the host program
#   lib/<arch>/zelmo-office/data/           the layers, the module and the QR scanner program
#   lib/<arch>/zelmo-office/zelmo-sim       the simulator (component "demo")
#   lib/<arch>/zelmo-office/zelmo-office-demo  the demo's start command (component "demo")
#   share/applications, share/metainfo, share/icons/hicolor, share/man, share/doc/<package>
# The word table, conversion tables, icons, images and fonts are built into the module's Qt
# resources and the demo site into the simulator's, so none of them is installed as a file.
# Every RUNPATH is relative to its own file ($ORIGIN): the tree works wherever it is unpacked
# and never reaches the build folder.
if(WIN32)
  return()
endif()
include(GNUInstallDirs)

set(ZELMO_PACKAGE "zelmo-office")
set(ZELMO_MAINTAINER "The ZelmoOffice developers <zelmo-office@zelmo-office.example>")
set(ZELMO_DEMO_PACKAGE "zelmo-office-demo")
set(ZELMO_INSTALL_DIR "${CMAKE_INSTALL_LIBDIR}/${ZELMO_PACKAGE}")
set(ZELMO_INSTALL_DATA_DIR "${ZELMO_INSTALL_DIR}/data")

set(zelmo_packaging "${PROJECT_SOURCE_DIR}/packaging")
# The layers: every shared library that app/CMakeLists.txt makes.
get_property(zelmo_app_targets DIRECTORY "${PROJECT_SOURCE_DIR}/app" PROPERTY BUILDSYSTEM_TARGETS)
set(zelmo_layers)
foreach(target IN LISTS zelmo_app_targets)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "SHARED_LIBRARY")
    list(APPEND zelmo_layers ${target})
  endif()
endforeach()

# The program finds the layers in data/, the layers and the scanner program each other beside
# themselves. The build tree has the installed tree's shape, so its files carry the same
# RUNPATH: the one CMake gives a build tree otherwise is its absolute folders padded with empty
# elements (room for the installed RUNPATH to be written in place), and an empty element is the
# current folder, from which the dynamic loader would then take any library planted there.
set_target_properties(ZelmoOffice zelmo-sim PROPERTIES INSTALL_RPATH "$ORIGIN/data")
set_target_properties(${zelmo_layers} zelmo-qr-scanner PROPERTIES INSTALL_RPATH "$ORIGIN")
set_target_properties(ZelmoOffice zelmo-sim ${zelmo_layers} zelmo-qr-scanner PROPERTIES BUILD_WITH_INSTALL_RPATH ON)

install(TARGETS ZelmoOffice RUNTIME DESTINATION "${ZELMO_INSTALL_DIR}" COMPONENT app)
install(TARGETS ${zelmo_layers} LIBRARY DESTINATION "${ZELMO_INSTALL_DATA_DIR}" COMPONENT app)
install(TARGETS zelmo-qr-scanner RUNTIME DESTINATION "${ZELMO_INSTALL_DATA_DIR}" COMPONENT app)
install(TARGETS zelmo-sim RUNTIME DESTINATION "${ZELMO_INSTALL_DIR}" COMPONENT demo)
install(PROGRAMS "${zelmo_packaging}/zelmo-office-demo" DESTINATION "${ZELMO_INSTALL_DIR}" COMPONENT demo)

# The commands in bin/ are relative links to the programs, which find their folder through
# their real path.
function(zelmo_install_command name target component)
  file(RELATIVE_PATH link "/${CMAKE_INSTALL_BINDIR}" "/${ZELMO_INSTALL_DIR}/${target}")
  install(CODE "
    set(dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(MAKE_DIRECTORY \"\${dir}\")
    file(CREATE_LINK \"${link}\" \"\${dir}/${name}\" SYMBOLIC)
    message(STATUS \"Installing: \${dir}/${name} -> ${link}\")"
    COMPONENT ${component})
endfunction()
zelmo_install_command(ZelmoOffice ZelmoOffice app)
zelmo_install_command(zelmo-sim zelmo-sim demo)
zelmo_install_command(zelmo-office-demo zelmo-office-demo demo)

# Desktop integration: the menu entry, the AppStream metainfo and the icon in the hicolor
# theme: the program's SVG, and its PNG sizes rendered from it by the build where rsvg-convert
# (librsvg2-bin: scripts/install-deps.sh package) is found; without it the theme gets the
# scalable icon alone, which every desktop of today draws.
configure_file("${zelmo_packaging}/zelmo-office.metainfo.xml.in"
  "${PROJECT_BINARY_DIR}/packaging/${ZELMO_APP_ID}.metainfo.xml" @ONLY)
configure_file("${zelmo_packaging}/zelmo-office.desktop.in"
  "${PROJECT_BINARY_DIR}/packaging/${ZELMO_APP_ID}.desktop" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/packaging/${ZELMO_APP_ID}.desktop"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/applications" COMPONENT app)
install(FILES "${PROJECT_BINARY_DIR}/packaging/${ZELMO_APP_ID}.metainfo.xml"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo" COMPONENT app)
set(zelmo_icon_svg "${PROJECT_SOURCE_DIR}/runner/resources/zelmo_office.svg")
install(FILES "${zelmo_icon_svg}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps"
  RENAME "${ZELMO_APP_ID}.svg" COMPONENT app)
find_program(ZELMO_RSVG rsvg-convert)
if(ZELMO_RSVG)
  set(zelmo_icon_pngs)
  foreach(size 16 24 32 48 64 128 256)
    set(png "${PROJECT_BINARY_DIR}/packaging/icons/${size}x${size}/${ZELMO_APP_ID}.png")
    add_custom_command(OUTPUT "${png}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${PROJECT_BINARY_DIR}/packaging/icons/${size}x${size}"
      COMMAND "${ZELMO_RSVG}" -w ${size} -h ${size} -o "${png}" "${zelmo_icon_svg}"
      DEPENDS "${zelmo_icon_svg}" VERBATIM)
    list(APPEND zelmo_icon_pngs "${png}")
    install(FILES "${png}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps"
      COMPONENT app)
  endforeach()
  add_custom_target(zelmo_icons ALL DEPENDS ${zelmo_icon_pngs})
else()
  message(STATUS "rsvg-convert not found: the menu icon is installed as the scalable SVG alone")
endif()

# Each package's copyright file and changelog, and the commands' manual pages (compressed
# with gzip -9n, as Debian's policy asks).
execute_process(COMMAND date -u -R -d "${ZELMO_RELEASE_DATE}" OUTPUT_VARIABLE ZELMO_RELEASE_DATE_RFC2822
  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
configure_file("${zelmo_packaging}/changelog.in" "${PROJECT_BINARY_DIR}/packaging/changelog" @ONLY)
set(zelmo_gzipped)
foreach(file changelog man/ZelmoOffice.1 man/zelmo-sim.1 man/zelmo-office-demo.1)
  set(source "${zelmo_packaging}/${file}")
  if(file STREQUAL "changelog")
    set(source "${PROJECT_BINARY_DIR}/packaging/changelog")
  endif()
  set(out "${PROJECT_BINARY_DIR}/packaging/${file}.gz")
  get_filename_component(out_dir "${out}" DIRECTORY)
  add_custom_command(OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${out_dir}"
    COMMAND gzip -9nc "${source}" > "${out}"
    DEPENDS "${source}")
  list(APPEND zelmo_gzipped "${out}")
endforeach()
add_custom_target(zelmo_package_docs ALL DEPENDS ${zelmo_gzipped})
set(zelmo_man "${PROJECT_BINARY_DIR}/packaging/man")
install(FILES "${zelmo_man}/ZelmoOffice.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT app)
install(FILES "${zelmo_man}/zelmo-sim.1.gz" "${zelmo_man}/zelmo-office-demo.1.gz"
  DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT demo)
foreach(pair "app;${ZELMO_PACKAGE}" "demo;${ZELMO_DEMO_PACKAGE}")
  list(GET pair 0 component)
  list(GET pair 1 package)
  install(FILES "${zelmo_packaging}/copyright" "${PROJECT_BINARY_DIR}/packaging/changelog.gz"
    DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/doc/${package}" COMPONENT ${component})
endforeach()

# The Debian packages: one a component, their library dependencies worked out from the
# binaries by dpkg-shlibdeps (which finds the module's own layers in the build's data/).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME "${ZELMO_PACKAGE}")
# The packages' version is the program's own (--version: "2.7.0+143"): Debian orders the build
# number after the "+" as a number, so that a newer build is newer to apt and replaces an older.
set(CPACK_PACKAGE_VERSION "${ZELMO_VERSION_FULL}")
set(CPACK_PACKAGE_VENDOR "The ZelmoOffice developers")
set(CPACK_PACKAGE_CONTACT "${ZELMO_MAINTAINER}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "${ZELMO_PACKAGE}")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL app demo)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${ZELMO_DATA_DIR}")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_APP_PACKAGE_NAME "${ZELMO_PACKAGE}")
set(CPACK_DEBIAN_DEMO_PACKAGE_NAME "${ZELMO_DEMO_PACKAGE}")
# The screen's text asks for Inter first (ZelmoStyle::bodyFamilies); its other faces are built
# into the module.
set(CPACK_DEBIAN_APP_PACKAGE_DEPENDS "fonts-inter")
# The demo runs the application's own programs and layers of the same build.
set(CPACK_DEBIAN_DEMO_PACKAGE_DEPENDS "${ZELMO_PACKAGE} (= ${ZELMO_VERSION_FULL})")
set(CPACK_COMPONENT_APP_DISPLAY_NAME "Zelmo for Office")
set(CPACK_COMPONENT_APP_DESCRIPTION
  "operates the air conditioning and other equipment of buildings
Zelmo for Office connects to one site controller at a time and mirrors its
points, groups and scenes live: operation, schedules, interlocks, floor plans,
energy, air quality, guest rooms, reports and bills.")
set(CPACK_COMPONENT_DEMO_DISPLAY_NAME "Zelmo for Office demo")
set(CPACK_COMPONENT_DEMO_DESCRIPTION
  "simulated site controller and demo site for Zelmo for Office
zelmo-sim serves a simulated office site (or a multi-site manager) on a
loopback address; zelmo-office-demo starts it and the application pointed at
it, so that the application can be tried without a controller.")
include(CPack)
