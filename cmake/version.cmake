# The version is written once, in the revision keyword the program shows
# (src/driver/version_text.hpp); the build takes it from there, and
# tests/version/check.cmake holds the manual page and the changelog to it.
function(quendix_read_version source_dir out)
  file(READ ${source_dir}/src/driver/version_text.hpp keyword_source)
  if(NOT keyword_source MATCHES "\\$Revision: +([0-9.]+) +\\$")
    message(FATAL_ERROR "No version in the revision keyword of src/driver/version_text.hpp")
  endif()
  set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()
