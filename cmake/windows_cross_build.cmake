# quendix.exe cross-built with MinGW-w64 in a build of its own, in
# `binary_dir`; further cache settings for that build follow the folder.
include(ExternalProject)
function(quendix_cross_build_windows name binary_dir)
  ExternalProject_Add(${name}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${binary_dir}
    CMAKE_ARGS
      -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake
      -DCMAKE_BUILD_TYPE=Release
      -DQUENDIX_TESTS=OFF
      ${ARGN}
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${binary_dir}/quendix.exe)
endfunction()
