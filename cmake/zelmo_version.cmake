# The application's identity and version, from project(VERSION) and the build number beside
# it: a header for the code (zelmo_version.h: the host's --version and desktop name, the
# version page, what the application tells controllers), and the variables that the packages,
# the menu entry and the metainfo are configured with (cmake/zelmo_install.cmake).
set(ZELMO_APP_ID "org.zelmo.ZelmoOffice")
set(ZELMO_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}")
set(ZELMO_VERSION_FULL "${ZELMO_VERSION}+${ZELMO_BUILD_NUMBER}")
set(ZELMO_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},${ZELMO_BUILD_NUMBER}")
configure_file("${CMAKE_CURRENT_LIST_DIR}/zelmo_version.h.in" "${PROJECT_BINARY_DIR}/generated/zelmo_version.h" @ONLY)
include_directories("${PROJECT_BINARY_DIR}/generated")
