# Release packages made with CPack for the machine the build is for: a .deb
# and a tarball of the statically linked command on Linux, a zip of
# quendix.exe on Windows. Each target is a build of its own (the package
# presets), so a Linux package needs no Windows compiler.

set(CPACK_PACKAGE_NAME quendix)
set(CPACK_PACKAGE_VENDOR "the Quendix developers")
set(CPACK_PACKAGE_CONTACT "Quendix developers <developers@quendix.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "set a bulletin-board user's security level and time left")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

# The target's name in the packages' names: linux-amd64, linux-arm64,
# linux-armhf (Debian's names for the processors), windows-x86_64,
# windows-i686.
string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" quendix_processor)
if(QUENDIX_DOS)
  set(quendix_target dos)
elseif(WIN32)
  if(quendix_processor MATCHES "^(x86_64|amd64)$")
    set(quendix_target windows-x86_64)
  elseif(quendix_processor MATCHES "^(i[3-6]86|x86)$")
    set(quendix_target windows-i686)
  endif()
elseif(quendix_processor MATCHES "^(x86_64|amd64)$")
  set(quendix_debian_arch amd64)
elseif(quendix_processor MATCHES "^(aarch64|arm64)$")
  set(quendix_debian_arch arm64)
elseif(quendix_processor MATCHES "^arm")
  set(quendix_debian_arch armhf)
endif()
if(quendix_debian_arch)
  set(quendix_target linux-${quendix_debian_arch})
endif()
if(NOT quendix_target)
  message(FATAL_ERROR "No package is made for ${CMAKE_SYSTEM_NAME} on ${CMAKE_SYSTEM_PROCESSOR}")
endif()
set(CPACK_PACKAGE_FILE_NAME quendix-${PROJECT_VERSION}-${quendix_target})

# Text files for Windows: CR LF line ends, so that every editor there shows
# their lines.
function(quendix_dos_text source destination)
  file(READ ${source} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${destination} "${text}")
endfunction()

# For DOS sysops: QUENDIX.COM, README.TXT (their README with the licence
# behind it, plain ASCII with CR LF) and the sample USERINFO.DAT, at the
# zip's top: a folder named after the package would not be a DOS name.
if(QUENDIX_DOS)
  file(READ ${PROJECT_SOURCE_DIR}/packaging/README-DOS.TXT quendix_dos_readme)
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE quendix_licence)
  file(WRITE ${CMAKE_BINARY_DIR}/dos-text/README.in "${quendix_dos_readme}\n${quendix_licence}")
  quendix_dos_text(${CMAKE_BINARY_DIR}/dos-text/README.in ${CMAKE_BINARY_DIR}/dos-text/README.TXT)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${PROJECT_SOURCE_DIR}/packaging/README-DOS.TXT ${PROJECT_SOURCE_DIR}/LICENSE)
  install(FILES ${CMAKE_BINARY_DIR}/QUENDIX.COM ${CMAKE_BINARY_DIR}/dos-text/README.TXT
                ${PROJECT_SOURCE_DIR}/examples/USERINFO.DAT
          DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_STRIP_FILES OFF)
  include(CPack)
  return()
endif()

# The zip carries a page written for Windows sysops, the licence and the
# sample user file (already CR LF) beside the program.
if(WIN32)
  set(quendix_text_dir ${CMAKE_BINARY_DIR}/dos-text)
  quendix_dos_text(${PROJECT_SOURCE_DIR}/packaging/README.txt ${quendix_text_dir}/README.txt)
  quendix_dos_text(${PROJECT_SOURCE_DIR}/LICENSE ${quendix_text_dir}/LICENSE.txt)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${PROJECT_SOURCE_DIR}/packaging/README.txt ${PROJECT_SOURCE_DIR}/LICENSE)
  install(TARGETS quendix RUNTIME DESTINATION .)
  install(FILES ${quendix_text_dir}/README.txt ${quendix_text_dir}/LICENSE.txt
                ${PROJECT_SOURCE_DIR}/examples/USERINFO.DAT DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  include(CPack)
  return()
endif()

# lintian's binary-has-unneeded-section: the compilers' version notes in
# .comment, which strip leaves in place.
add_custom_command(TARGET quendix POST_BUILD
                   COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment $<TARGET_FILE:quendix>
                   VERBATIM)

# The packages carry the README as a sysop reads it: without the parts for a
# checkout (getting the package files, the source install, the two commands,
# the contributors' links), which the README marks with HTML comments.
file(READ ${PROJECT_SOURCE_DIR}/README.md quendix_readme)
set(quendix_sysop_readme "")
while(TRUE)
  string(FIND "${quendix_readme}" "<!-- checkout -->\n" quendix_from)
  if(quendix_from EQUAL -1)
    break()
  endif()
  string(SUBSTRING "${quendix_readme}" 0 ${quendix_from} quendix_kept)
  string(APPEND quendix_sysop_readme "${quendix_kept}")
  string(FIND "${quendix_readme}" "<!-- /checkout -->\n" quendix_to)
  if(quendix_to LESS quendix_from)
    message(FATAL_ERROR "README.md: <!-- checkout --> without <!-- /checkout --> after it")
  endif()
  math(EXPR quendix_to "${quendix_to} + 19")
  string(SUBSTRING "${quendix_readme}" ${quendix_to} -1 quendix_readme)
endwhile()
string(APPEND quendix_sysop_readme "${quendix_readme}")
set(quendix_sysop_dir ${CMAKE_BINARY_DIR}/sysop)
file(WRITE ${quendix_sysop_dir}/README.md "${quendix_sysop_readme}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md)

# The tarball, for distributions without dpkg: the command, its man page,
# the README, the licence and the sample user file side by side.
install(TARGETS quendix RUNTIME DESTINATION . COMPONENT tarball)
install(FILES man/quendix.1 ${quendix_sysop_dir}/README.md LICENSE examples/USERINFO.DAT
        DESTINATION . COMPONENT tarball)

# The Debian package; what follows is installed in the .deb alone.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME deb)
set(quendix_deb_dir ${CMAKE_BINARY_DIR}/deb)
# The copyright file in Debian's machine-readable form, the licence text
# taken from LICENSE: a blank line becomes " .", every line is indented.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE quendix_licence)
string(REGEX REPLACE "^MIT License\n\n(Copyright[^\n]*)\n\n" "" quendix_licence_body
       "${quendix_licence}")
set(quendix_notice "${CMAKE_MATCH_1}")
string(REGEX REPLACE "^Copyright \\(c\\) " "" quendix_notice "${quendix_notice}")
string(REGEX REPLACE "\n+$" "" quendix_licence_body "${quendix_licence_body}")
string(REPLACE "\n\n" "\n.\n" quendix_licence_body "${quendix_licence_body}")
string(REPLACE "\n" "\n " quendix_licence_body "${quendix_licence_body}")
file(WRITE ${quendix_deb_dir}/copyright
     "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
     "Upstream-Name: quendix\n"
     "\n"
     "Files: *\n"
     "Copyright: ${quendix_notice}\n"
     "License: Expat\n"
     " ${quendix_licence_body}\n")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)

# Debian compresses manual pages and changelogs with gzip -9n (no name, no
# time stamp), so that the package's bytes depend only on its sources.
find_program(QUENDIX_GZIP gzip REQUIRED)
foreach(pair IN ITEMS "${PROJECT_SOURCE_DIR}/man/quendix.1|quendix.1.gz"
                     "${PROJECT_SOURCE_DIR}/packaging/changelog.Debian|changelog.Debian.gz"
                     "${quendix_sysop_dir}/README.md|README.md.gz")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 source)
  list(GET pair 1 output)
  add_custom_command(OUTPUT ${quendix_deb_dir}/${output}
                     COMMAND ${QUENDIX_GZIP} -9nc ${source} > ${quendix_deb_dir}/${output}
                     DEPENDS ${source} VERBATIM)
endforeach()
add_custom_target(quendix_deb_files ALL
                  DEPENDS ${quendix_deb_dir}/quendix.1.gz ${quendix_deb_dir}/changelog.Debian.gz
                          ${quendix_deb_dir}/README.md.gz)

install(TARGETS quendix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${quendix_deb_dir}/quendix.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${quendix_deb_dir}/copyright ${quendix_deb_dir}/changelog.Debian.gz
              ${quendix_deb_dir}/README.md.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quendix)
# The sample user file as it is, CR LF line ends and all: small, and to be
# copied before a first try.
install(FILES ${PROJECT_SOURCE_DIR}/examples/USERINFO.DAT
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quendix/examples)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME quendix)

set(CPACK_GENERATOR DEB TGZ)
# Each of the two holds its own component, the .deb under /usr.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/package_components.cmake)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${quendix_debian_arch})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "In the directory of a user's session file, USERINFO.DAT, it sets the user's\n"
    "security level and time left, keeps the old file as USERINFO.BAK and shows\n"
    "the old and new values on a coloured 80 x 25 text screen. The file stays\n"
    "as the DOS programs sharing it expect: 18 lines, CR LF line ends.")
string(REPLACE ";" "" CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
