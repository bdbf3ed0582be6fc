# A Linux build for another processor (arm64, armhf), tested here: the
# command is cross-built, statically linked, in a build of its own, and the
# tests (native programs) run it through qemu-user, which the kernel starts
# for the target's programs once binfmt_misc knows it. The test run
# registers that and removes it after, as the Wine server is started.
include(${PROJECT_SOURCE_DIR}/cmake/cross_build.cmake)
set(quendix_cross_unit_tests ${CMAKE_BINARY_DIR}/cross/tests/unit/quendix_unit_tests)
if(QUENDIX_TESTS)
  set(quendix_cross_options OPTIONS -DQUENDIX_TARGET_UNIT_TESTS=/usr/src/googletest
                            BYPRODUCTS ${quendix_cross_unit_tests})
endif()
quendix_cross_build(quendix_cross ${CMAKE_BINARY_DIR}/cross ${QUENDIX_EMULATED_TARGET}
                    ${quendix_cross_options})

if(QUENDIX_TESTS)
  if(QUENDIX_EMULATED_TARGET STREQUAL "linux-arm64")
    set(quendix_qemu_arch aarch64)
  elseif(QUENDIX_EMULATED_TARGET STREQUAL "linux-armhf")
    set(quendix_qemu_arch arm)
  else()
    message(FATAL_ERROR "No emulator known for ${QUENDIX_EMULATED_TARGET}")
  endif()
  find_program(QUENDIX_QEMU qemu-${quendix_qemu_arch}-static REQUIRED)
  set(QUENDIX_TEST_BINARY ${CMAKE_BINARY_DIR}/cross/quendix)
  set(QUENDIX_TEST_TARGET quendix_cross)

  enable_testing()
  set(quendix_binfmt ${PROJECT_SOURCE_DIR}/tests/emulation/qemu-binfmt)
  add_test(NAME Emulation.RegisterQemu
           COMMAND ${quendix_binfmt} register ${quendix_qemu_arch} ${QUENDIX_QEMU}
                   ${QUENDIX_TEST_BINARY} ${CMAKE_BINARY_DIR})
  add_test(NAME Emulation.RemoveQemu
           COMMAND ${quendix_binfmt} remove ${quendix_qemu_arch} ${QUENDIX_QEMU}
                   ${QUENDIX_TEST_BINARY} ${CMAKE_BINARY_DIR})
  set_tests_properties(Emulation.RegisterQemu PROPERTIES FIXTURES_SETUP qemu)
  set_tests_properties(Emulation.RemoveQemu PROPERTIES FIXTURES_CLEANUP qemu)
  set(QUENDIX_TEST_FIXTURES qemu)
  add_subdirectory(tests)

  # The unit tests built for the target, run by qemu itself (no need of the
  # kernel's registration); listed when ctest starts, once they are built.
  include(GoogleTest)
  add_executable(quendix_target_unit_tests IMPORTED)
  set_target_properties(quendix_target_unit_tests PROPERTIES
    IMPORTED_LOCATION ${quendix_cross_unit_tests}
    CROSSCOMPILING_EMULATOR ${QUENDIX_QEMU})
  gtest_discover_tests(quendix_target_unit_tests TEST_PREFIX "Unit." DISCOVERY_MODE PRE_TEST
                       DISCOVERY_TIMEOUT 60)
endif()
