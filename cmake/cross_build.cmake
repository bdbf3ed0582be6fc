# The command cross-built for `target` (one of the toolchain files here,
# linux-arm64, windows-i686, ...) in a build of its own, in `binary_dir`:
#
#   quendix_cross_build(name binary_dir target [OPTIONS -D...] [BYPRODUCTS file...])
#
# OPTIONS are further cache settings of that build, BYPRODUCTS what it makes
# besides the command.
include(ExternalProject)
function(quendix_cross_build name binary_dir target)
  cmake_parse_arguments(PARSE_ARGV 3 cross "" "" "OPTIONS;BYPRODUCTS")
  if(target MATCHES "^windows-")
    set(program quendix.exe)
  elseif(target STREQUAL "dos")
    set(program QUENDIX.COM)
  else()
    set(program quendix)
  endif()
  if(NOT EXISTS ${PROJECT_SOURCE_DIR}/cmake/${target}.cmake)
    message(FATAL_ERROR "No toolchain file cmake/${target}.cmake")
  endif()
  ExternalProject_Add(${name}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${binary_dir}
    CMAKE_ARGS
      -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/${target}.cmake
      -DCMAKE_BUILD_TYPE=Release
      -DQUENDIX_STATIC=ON
      -DQUENDIX_TESTS=OFF
      ${cross_OPTIONS}
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${binary_dir}/${program} ${cross_BYPRODUCTS})
endfunction()
