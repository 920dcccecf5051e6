# moc for our own targets, in place of AUTOMOC.
#
# moc reads each file with our own source folders on its include path and not Qt's: it needs our
# headers to know which pointer arguments of signals are QObjects, and Qt's headers change nothing
# in its output here, yet AUTOMOC had it read them for every header (most of a clean build's
# first minute, and each layer's moc step waited for the layer below). A queued signal that
# carries a pointer to a Qt class needs qRegisterMetaType for it.
set(ZELMO_MOC_INCLUDES
  "-I${PROJECT_SOURCE_DIR}/app" "-I${PROJECT_SOURCE_DIR}/tools" "-I${PROJECT_SOURCE_DIR}/tests")
include(${CMAKE_CURRENT_LIST_DIR}/zelmo_moc_scan.cmake)

# zelmo_moc(<target>): runs moc on those sources of the target that declare a QObject, a gadget
# or a namespace's meta-object. The output of a header is compiled in the target's one moc file
# (<target>_moc/mocs.cpp); that of a source, "<name>.moc", is included by the source itself.
# The file names and the moc file's includes are relative, so that the compile of another
# checkout comes from the same cache entries. It reads the sources the target has when it is
# called, so it comes after the target's last source: the configure stops on a source of ours
# added later (zelmo_moc_check_order).
function(zelmo_moc target)
  get_target_property(sources ${target} SOURCES)
  set_property(TARGET ${target} PROPERTY ZELMO_MOC_SOURCES "${sources}")
  set_property(GLOBAL APPEND PROPERTY ZELMO_MOC_TARGETS ${target})
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(out_dir "${CMAKE_CURRENT_BINARY_DIR}/${target}_moc")
  set(header_lines)
  set(outs)
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.(h|cpp)$")
      continue()
    endif()
    get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${source_dir}")
    if(NOT EXISTS "${path}")
      continue()
    endif()
    # (the generated sources, under the build folder, are not ours to watch)
    string(FIND "${path}" "${CMAKE_BINARY_DIR}/" in_build)
    if(NOT in_build EQUAL 0)
      set_property(GLOBAL APPEND PROPERTY ZELMO_MOC_SCANNED "${path}")
    endif()
    zelmo_moc_declares("${path}" declared)
    if(NOT declared)
      continue()
    endif()
    get_filename_component(name "${path}" NAME_WE)
    if(path MATCHES "\\.h$")
      file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${path}")
      get_filename_component(relative_dir "${relative}" DIRECTORY)
      set(out_name "${relative_dir}/moc_${name}.cpp")
      list(APPEND header_lines "#include \"${out_name}\"")
    else()
      set(out_name "${name}.moc")
    endif()
    set(out "${out_dir}/${out_name}")
    add_custom_command(OUTPUT "${out}"
      COMMAND Qt6::moc ${ZELMO_MOC_INCLUDES} --output-dep-file --dep-file-path "${out}.d"
        "${path}" -o "${out}"
      DEPENDS "${path}" Qt6::moc
      DEPFILE "${out}.d"
      COMMENT "Generating ${out_name}"
      VERBATIM)
    list(APPEND outs "${out}")
  endforeach()
  if(NOT outs)
    return()
  endif()
  # The steps belong to a target of their own, which depends on nothing: a custom command of
  # the target itself would wait for the libraries it links, and each layer's compile for the
  # link of the layer below.
  add_custom_target(${target}_mocs DEPENDS ${outs})
  add_dependencies(${target} ${target}_mocs)
  target_include_directories(${target} PRIVATE "${out_dir}")
  if(header_lines)
    list(JOIN header_lines "\n" text)
    file(CONFIGURE OUTPUT "${out_dir}/mocs.cpp" CONTENT "${text}\n")
    target_sources(${target} PRIVATE "${out_dir}/mocs.cpp")
  endif()
endfunction()

# Once every target is known: a source of ours (not generated) that a target got after its
# zelmo_moc() call would never be read by moc, and a QObject declared in it would fail to link.
function(zelmo_moc_check_order)
  get_property(targets GLOBAL PROPERTY ZELMO_MOC_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(seen ${target} ZELMO_MOC_SOURCES)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(late)
    foreach(source IN LISTS sources)
      if(NOT source MATCHES "\\.(h|cpp)$" OR source IN_LIST seen)
        continue()
      endif()
      get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${source_dir}")
      string(FIND "${path}" "${CMAKE_BINARY_DIR}/" in_build)
      if(NOT in_build EQUAL 0)
        list(APPEND late "${source}")
      endif()
    endforeach()
    if(late)
      list(JOIN late ", " late)
      message(FATAL_ERROR "${target}: ${late} added after zelmo_moc(${target}), which moc then "
        "never reads; call zelmo_moc() (and zelmo_unity()) after the target's last source")
    endif()
  endforeach()
endfunction()

# Once every target is known: the build reads all sources of the targets above again before
# anything else whenever one of them changed (one cmake process, a fraction of a second), and
# configures again when the set of files that moc must read changed.
function(zelmo_moc_watch)
  zelmo_moc_check_order()
  get_property(scanned GLOBAL PROPERTY ZELMO_MOC_SCANNED)
  list(REMOVE_DUPLICATES scanned)
  list(SORT scanned)
  set(dir "${CMAKE_BINARY_DIR}/zelmo_moc")
  list(JOIN scanned "\n" scanned_text)
  file(CONFIGURE OUTPUT "${dir}/scanned.txt" CONTENT "${scanned_text}\n")
  zelmo_moc_declared_text(declared_text ${scanned})
  file(CONFIGURE OUTPUT "${dir}/declared.txt" CONTENT "${declared_text}")
  set(script "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/zelmo_moc_scan.cmake")
  # The sources it reads are named in a dependency file the step writes, not as dependencies of
  # the step: a source that was deleted then makes the step run again (and the build configure
  # again) instead of stopping the build for a missing input.
  add_custom_command(OUTPUT "${dir}/scan.done" BYPRODUCTS "${dir}/declared.txt"
    COMMAND ${CMAKE_COMMAND} "-DSCANNED=${dir}/scanned.txt" "-DDECLARED=${dir}/declared.txt"
      "-DDONE=${dir}/scan.done" "-DDEPFILE=${dir}/scan.d" -P "${script}"
    DEPENDS "${dir}/scanned.txt" "${script}"
    DEPFILE "${dir}/scan.d"
    COMMENT "Looking for sources that now declare a QObject"
    VERBATIM)
  add_custom_target(zelmo_moc_scan ALL DEPENDS "${dir}/scan.done")
  set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${dir}/declared.txt")
endfunction()
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL zelmo_moc_watch)
