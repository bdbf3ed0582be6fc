# The Windows build, tested here: quendix.exe is cross-built with MinGW-w64
# in a build of its own, and the tests that run the built command (native
# programs) run it under Wine.
include(${PROJECT_SOURCE_DIR}/cmake/cross_build.cmake)
set(quendix_exe_unit_tests ${CMAKE_BINARY_DIR}/exe/tests/unit/quendix_unit_tests.exe)
set(quendix_exe_options OPTIONS -DQUENDIX_CONSOLE_PROBE=${QUENDIX_TESTS})
if(QUENDIX_TESTS)
  list(APPEND quendix_exe_options -DQUENDIX_TARGET_UNIT_TESTS=/usr/src/googletest
       BYPRODUCTS ${quendix_exe_unit_tests})
endif()
quendix_cross_build(quendix_exe ${CMAKE_BINARY_DIR}/exe ${QUENDIX_EMULATED_TARGET}
                    ${quendix_exe_options})

if(QUENDIX_TESTS)
  # Debian keeps Wine's programs off PATH; 32-bit programs need the 32-bit
  # Wine (wine32) and a prefix of their own kind.
  if(QUENDIX_EMULATED_TARGET STREQUAL "windows-i686")
    find_program(QUENDIX_WINE NAMES wine PATHS /usr/lib/wine NO_DEFAULT_PATH REQUIRED)
    find_program(QUENDIX_WINESERVER NAMES wineserver32 wineserver PATHS /usr/lib/wine REQUIRED)
    set(quendix_wine_arch win32)
  else()
    find_program(QUENDIX_WINE NAMES wine64 wine PATHS /usr/lib/wine REQUIRED)
    find_program(QUENDIX_WINESERVER NAMES wineserver64 wineserver PATHS /usr/lib/wine REQUIRED)
    set(quendix_wine_arch win64)
  endif()
  set(QUENDIX_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
  set(QUENDIX_TEST_BINARY ${CMAKE_BINARY_DIR}/exe/quendix.exe)
  set(QUENDIX_CONSOLE_PROBE_BINARY ${CMAKE_BINARY_DIR}/exe/tests/windows/console_probe.exe)
  set(QUENDIX_FILE_HOLDER_BINARY ${CMAKE_BINARY_DIR}/exe/tests/windows/file_holder.exe)
  set(QUENDIX_TEST_TARGET quendix_exe)

  enable_testing()
  # A server kept running spares every test its own start (one may be left
  # from an earlier run). The first start makes Wine's prefix, in about 20 s.
  # The processes Wine leaves running must not hold the test's output open.
  add_test(NAME Windows.StartWine
           COMMAND sh -c "\"$1\" -p 120 </dev/null >/dev/null 2>&1 || true
                          \"$0\" wineboot --init </dev/null >\"$2\" 2>&1 || { cat \"$2\"; exit 1; }"
                   ${QUENDIX_WINE} ${QUENDIX_WINESERVER} ${CMAKE_BINARY_DIR}/wine-start.log)
  add_test(NAME Windows.StopWine COMMAND ${QUENDIX_WINESERVER} -k)
  foreach(t IN ITEMS Windows.StartWine Windows.StopWine)
    set_tests_properties(${t} PROPERTIES
      ENVIRONMENT
        "WINEPREFIX=${QUENDIX_WINE_PREFIX};WINEARCH=${quendix_wine_arch};WINEDEBUG=-all;LC_ALL=C.UTF-8")
  endforeach()
  set_tests_properties(Windows.StartWine PROPERTIES FIXTURES_SETUP wine TIMEOUT 300)
  set_tests_properties(Windows.StopWine PROPERTIES FIXTURES_CLEANUP wine)
  set(QUENDIX_TEST_FIXTURES wine)
  add_subdirectory(tests)

  # The unit tests built for Windows, listed when ctest starts (which makes
  # Wine's prefix on a fresh build) and run under Wine.
  include(GoogleTest)
  add_executable(quendix_target_unit_tests IMPORTED)
  set_target_properties(quendix_target_unit_tests PROPERTIES
    IMPORTED_LOCATION ${quendix_exe_unit_tests}
    CROSSCOMPILING_EMULATOR
      "env;WINEPREFIX=${QUENDIX_WINE_PREFIX};WINEARCH=${quendix_wine_arch};WINEDEBUG=-all;${QUENDIX_WINE}")
  gtest_discover_tests(quendix_target_unit_tests TEST_PREFIX "Unit." DISCOVERY_MODE PRE_TEST
                       DISCOVERY_TIMEOUT 300 PROPERTIES FIXTURES_REQUIRED wine)
endif()
