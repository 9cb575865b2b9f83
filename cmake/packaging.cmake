# Install and packages, included from the top CMakeLists.txt after the
# program's own install rule.
#   cmake --install <build> --prefix <dir>   bin/tavorin and share/man/man1/tavorin.1
#   cpack --config <build>/CPackConfig.cmake a .deb of a native build,
#                                            a .zip of the Windows build
include(GNUInstallDirs)

if(WIN32)
  # A .zip for a Windows user: bin\tavorin.exe with the README and the
  # licence at the top.
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
else()
  install(FILES ${PROJECT_SOURCE_DIR}/man/tavorin.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
endif()

set(CPACK_PACKAGE_NAME tavorin)
set(CPACK_PACKAGE_VENDOR "The Tavorin developers")
set(CPACK_PACKAGE_CONTACT "The Tavorin developers <tavorin@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "list, edit, cut and convert DOOM, DOOM II and Heretic demo files")
set(CPACK_PACKAGE_DESCRIPTION
    "Tavorin reports the header, tic count and playing time of demo recordings (LMP files) of DOOM, \
DOOM II and Heretic, changes their version and viewpoint in place, cuts, chops or extends them with \
idle tics, and converts old demos to the newer header layout.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The package's dependencies from the libraries the program links,
  # when dpkg-shlibdeps (package dpkg-dev) is at hand; the C library
  # otherwise.
  find_program(TAVORIN_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(TAVORIN_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6")
  endif()
endif()

include(CPack)
