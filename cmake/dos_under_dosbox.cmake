# The DOS build, tested here: QUENDIX.COM is built with cmake/dos.cmake in a
# build of its own, with the tests' helpers SCRDUMP.COM and UNITS.COM, and
# the tests (native programs) run them in DOSBox, without a window or sound.
include(${PROJECT_SOURCE_DIR}/cmake/cross_build.cmake)
quendix_cross_build(quendix_com ${CMAKE_BINARY_DIR}/com dos
                    OPTIONS -DQUENDIX_DOS_TEST_HELPERS=${QUENDIX_TESTS}
                    BYPRODUCTS ${CMAKE_BINARY_DIR}/com/SCRDUMP.COM ${CMAKE_BINARY_DIR}/com/UNITS.COM)

if(QUENDIX_TESTS)
  find_program(QUENDIX_DOSBOX dosbox REQUIRED)
  set(QUENDIX_TEST_BINARY ${CMAKE_BINARY_DIR}/com/QUENDIX.COM)
  set(QUENDIX_SCREEN_DUMP_BINARY ${CMAKE_BINARY_DIR}/com/SCRDUMP.COM)
  set(QUENDIX_UNIT_CHECKS_BINARY ${CMAKE_BINARY_DIR}/com/UNITS.COM)
  set(QUENDIX_TEST_TARGET quendix_com)
  enable_testing()
  add_subdirectory(tests)
endif()
