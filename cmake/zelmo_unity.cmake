# zelmo_unity(<target> [SIZE <n>]): the target's sources compile as CMake's unity build in named
# groups (UNITY_BUILD_MODE GROUP), one group a folder: a new source joins its folder's group at
# the next build (the folders are globbed with CONFIGURE_DEPENDS) and moves no other source; a
# deleted one leaves it. A folder of more than <n> sources (16 unless given) is split by a hash
# of each file's name into a power of two of groups, so a new file still moves no other, and
# growth past a power of two splits each group in two instead of reshuffling them.
#
# The model's send side (ZelmoLib/api, ZelmoLib/commands), which changes more often than what the
# pages read, is a group of its own: a change to its headers compiles its group again and the
# groups of the few folders that include them, not a batch of unrelated sources.
#
# A source's file-local names share its group's translation unit. A name that another source of
# the group also declares goes into `namespace { namespace ZELMO_UNITY_ID { ... } }` and is used
# as `ZELMO_UNITY_ID::name`: ZELMO_UNITY_ID names a namespace of that source alone
# (UNITY_BUILD_UNIQUE_ID; ZelmoLib/unity_id.h defines it for a source compiled alone). Helpers
# that two sources wrote alike are shared in a header instead.
#
# Generated sources (moc, resources) have no group and compile alone.
#
# To iterate on one file: ZELMO_UNITY_APART (a list of paths under the clone, a file or a folder)
# compiles those sources alone, each its own object:
#   cmake --preset default -DZELMO_UNITY_APART=app/ZelmoPage/equipment
# and -DZELMO_UNITY_APART= puts them back. ZELMO_UNITY=OFF compiles every source alone.
set(ZELMO_UNITY_APART "" CACHE STRING "Sources or folders (relative to the clone) compiled outside the unity groups")
set(ZELMO_UNITY_SEND_FOLDERS "ZelmoLib/api" "ZelmoLib/commands")

function(zelmo_unity target)
  if(NOT ZELMO_UNITY)
    return()
  endif()
  cmake_parse_arguments(U "" "SIZE" "" ${ARGN})
  if(NOT U_SIZE)
    set(U_SIZE 16)
  endif()
  set_target_properties(${target} PROPERTIES
    UNITY_BUILD ON
    UNITY_BUILD_MODE GROUP
    UNITY_BUILD_UNIQUE_ID ZELMO_UNITY_ID)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  # The sources of each folder (relative to the target's folder).
  set(folders)
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${source_dir}")
    string(FIND "${path}" "${CMAKE_BINARY_DIR}/" in_build)
    if(in_build EQUAL 0)
      continue()
    endif()
    file(RELATIVE_PATH from_clone "${PROJECT_SOURCE_DIR}" "${path}")
    set(apart FALSE)
    foreach(prefix IN LISTS ZELMO_UNITY_APART)
      string(REGEX REPLACE "/+$" "" prefix "${prefix}")
      if(from_clone STREQUAL prefix OR from_clone MATCHES "^${prefix}/")
        set(apart TRUE)
      endif()
    endforeach()
    if(apart)
      set_source_files_properties("${path}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      continue()
    endif()
    file(RELATIVE_PATH relative "${source_dir}" "${path}")
    get_filename_component(folder "${relative}" DIRECTORY)
    if(folder IN_LIST ZELMO_UNITY_SEND_FOLDERS)
      set(folder "send")
    elseif(folder STREQUAL "")
      set(folder "top")
    endif()
    string(MAKE_C_IDENTIFIER "${folder}" group)
    if(NOT group IN_LIST folders)
      list(APPEND folders "${group}")
      set(members_${group})
    endif()
    list(APPEND members_${group} "${path}")
  endforeach()
  foreach(group IN LISTS folders)
    list(LENGTH members_${group} count)
    set(buckets 1)
    while(count GREATER U_SIZE)
      math(EXPR buckets "${buckets} * 2")
      math(EXPR count "${count} / 2")
    endwhile()
    foreach(path IN LISTS members_${group})
      set(name "${group}")
      if(buckets GREATER 1)
        get_filename_component(file_name "${path}" NAME)
        string(MD5 hash "${file_name}")
        string(SUBSTRING "${hash}" 0 6 hash)
        math(EXPR bucket "0x${hash} % ${buckets}")
        set(name "${group}_${bucket}")
      endif()
      set_source_files_properties("${path}" PROPERTIES UNITY_GROUP "${name}")
    endforeach()
  endforeach()
endfunction()
