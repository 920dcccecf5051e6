# The library layer (app/ZelmoLib) names icons and colours by key and knows nothing of the
# widget and page layers: fails when one of its files includes a ZelmoWidget or ZelmoPage
# header. Run as: cmake -DAPP_DIR=<app folder> -P check_layers.cmake
file(GLOB_RECURSE files "${APP_DIR}/ZelmoLib/*.h" "${APP_DIR}/ZelmoLib/*.cpp")
set(found "")
foreach(f IN LISTS files)
  file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]Zelmo(Widget|Page)/")
  foreach(line IN LISTS lines)
    file(RELATIVE_PATH rel "${APP_DIR}" "${f}")
    string(APPEND found "\n  ${rel}: ${line}")
  endforeach()
endforeach()
if(NOT files)
  message(FATAL_ERROR "no library sources under ${APP_DIR}/ZelmoLib")
endif()
if(found)
  message(FATAL_ERROR "library files include widget or page headers:${found}")
endif()
