# A Linux build for another processor (arm64, armhf), tested here: the
# command is cross-built, statically linked, in a build of its own, and the
# tests (native programs) run it through qemu-user, which the kernel starts
# for the target's programs once binfmt_misc knows it. The test run
# registers that and removes it after, as the Wine server is started.
include(${PROJECT_SOURCE_DIR}/cmake/cross_build.cmake)
quendix_cross_build(quendix_cross ${CMAKE_BINARY_DIR}/cross ${QUENDIX_EMULATED_TARGET})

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
endif()
