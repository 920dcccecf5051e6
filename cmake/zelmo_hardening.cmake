# Hardening of every program and library the build makes (scripts/check-hardening.sh checks the
# packaged files): a stack protector for every function with an array or an address taken
# (-fstack-protector-strong), position-independent programs (PIE; libraries are PIC anyway),
# the relocations read-only and bound at start (RELRO, BIND_NOW), and the C library's checked
# copies of string and memory functions wherever the compiler optimises, which is what they
# need. A copy is checked only where the compiler knows the buffer's size: level 2 knows only
# sizes fixed when compiling, which leaves this code next to no checked call, so level 3 (sizes
# known when running, as of a container's storage) is asked for; a C library or compiler without
# it takes level 2. The sanitizer builds keep their own checks instead of the C library's.
if(MSVC)
  return()
endif()
add_compile_options(-fstack-protector-strong)
if(NOT ZELMO_SANITIZE AND NOT ZELMO_FUZZ)
  add_compile_options("$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=3>")
endif()
include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
if(NOT APPLE AND NOT WIN32)
  add_link_options(LINKER:-z,relro,-z,now)
endif()
