# Read by CPack for each package of a Linux build: the .deb takes the files
# laid out for /usr, the tarball those laid side by side.
if(CPACK_GENERATOR STREQUAL "DEB")
  string(REPLACE ";ALL;" ";deb;" CPACK_INSTALL_CMAKE_PROJECTS "${CPACK_INSTALL_CMAKE_PROJECTS}")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
elseif(CPACK_GENERATOR STREQUAL "TGZ")
  string(REPLACE ";ALL;" ";tarball;" CPACK_INSTALL_CMAKE_PROJECTS
         "${CPACK_INSTALL_CMAKE_PROJECTS}")
endif()
