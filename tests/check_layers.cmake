# The layers stand one on another: pages (app/ZelmoPage) use controls and the library,
# controls (app/ZelmoWidget) use the library only, and the library (app/ZelmoLib) names icons
# and colours by key and knows nothing of the layers above it. Fails when a file of LAYER
# includes a header of one of the FORBIDDEN layers (a "|"-separated list of folder names), or
# reaches the pages' application-wide object (`global_access.h` by any path, or `rsys()`):
# each layer below the pages is handed what it needs.
# Run as: cmake -DAPP_DIR=<app folder> -DLAYER=ZelmoWidget -DFORBIDDEN=ZelmoPage -P check_layers.cmake
if(NOT LAYER OR NOT FORBIDDEN)
  message(FATAL_ERROR "LAYER and FORBIDDEN must be given")
endif()
file(GLOB_RECURSE files "${APP_DIR}/${LAYER}/*.h" "${APP_DIR}/${LAYER}/*.cpp")
set(found "")
foreach(f IN LISTS files)
  file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](${FORBIDDEN})/")
  file(STRINGS "${f}" global REGEX "(#[ \t]*include[ \t]*[\"<]([^\">]*/)?global_access\\.h)|(^|[^A-Za-z0-9_])rsys[ \t]*\\(")
  list(APPEND lines ${global})
  foreach(line IN LISTS lines)
    file(RELATIVE_PATH rel "${APP_DIR}" "${f}")
    string(APPEND found "\n  ${rel}: ${line}")
  endforeach()
endforeach()
if(NOT files)
  message(FATAL_ERROR "no sources under ${APP_DIR}/${LAYER}")
endif()
if(found)
  message(FATAL_ERROR "${LAYER} files include headers of ${FORBIDDEN} or reach the application-wide object:${found}")
endif()
