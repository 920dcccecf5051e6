# Which sources moc must read: those that declare a QObject, a gadget or a namespace's
# meta-object. Included by zelmo_moc.cmake when the build is configured, and run by the build
# (cmake -P) before anything else whenever a source changed:
#   cmake -DSCANNED=<list of files> -DDECLARED=<set file> -DDONE=<stamp> -DDEPFILE=<file>
#     -P zelmo_moc_scan.cmake
# rewrites the set file only when the set differs from the one the build was configured with,
# and names the files it read in the dependency file;
# the build is configured again then (the set file is one of its configure dependencies), so a
# Q_OBJECT added to a known header is moc'ed at the next build, as AUTOMOC would.

# zelmo_moc_declares(<path> <var>): whether the file declares one.
function(zelmo_moc_declares path var)
  file(STRINGS "${path}" declared REGEX "^[ \t]*(Q_OBJECT|Q_GADGET|Q_NAMESPACE)")
  if(declared)
    set(${var} TRUE PARENT_SCOPE)
  else()
    set(${var} FALSE PARENT_SCOPE)
  endif()
endfunction()

# zelmo_moc_declared_text(<var> <files...>): the text of the set file for these files.
function(zelmo_moc_declared_text var)
  set(text "")
  foreach(path IN LISTS ARGN)
    if(EXISTS "${path}")
      zelmo_moc_declares("${path}" declared)
      if(declared)
        string(APPEND text "${path}\n")
      endif()
    endif()
  endforeach()
  set(${var} "${text}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND SCANNED)
  file(STRINGS "${SCANNED}" files)
  zelmo_moc_declared_text(text ${files})
  set(old "")
  if(EXISTS "${DECLARED}")
    file(READ "${DECLARED}" old)
  endif()
  if(NOT old STREQUAL text)
    message(STATUS "A source now declares a QObject or no longer does: configuring again for moc")
    file(WRITE "${DECLARED}" "${text}")
  endif()
  if(DEPFILE)
    set(deps "")
    foreach(path IN LISTS files)
      if(EXISTS "${path}")
        string(REPLACE " " "\\ " path "${path}")
        string(APPEND deps " \\\n  ${path}")
      endif()
    endforeach()
    file(WRITE "${DEPFILE}" "${DONE}:${deps}\n")
  endif()
  file(TOUCH "${DONE}")
endif()
