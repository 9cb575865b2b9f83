# Install and packages, included from the top CMakeLists.txt after the
# program's own install rule.
#   cmake --install <build> --prefix <dir>   bin/tavorin and share/man/man1/tavorin.1
#   cpack --config <build>/CPackConfig.cmake a .deb of a native build,
#                                            a .zip of the Windows build
include(GNUInstallDirs)
set(TAVORIN_MAINTAINER "Tavorin developers <tavorin-dev@tavorin.org>")

if(WIN32)
  # A .zip for a Windows user: bin\tavorin.exe with the README and the
  # licence at the top.
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
else()
  # As Debian ships them: the manual page and the changelog compressed with
  # gzip -9n (no name or time stamp inside, so the same bytes every build),
  # the licence as the copyright file.
  find_program(TAVORIN_GZIP gzip)
  set(doc_files ${PROJECT_SOURCE_DIR}/README.md)
  if(TAVORIN_GZIP)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${CMAKE_BINARY_DIR}/doc/changelog @ONLY)
    set(compressed)
    foreach(file ${PROJECT_SOURCE_DIR}/man/tavorin.1 ${CMAKE_BINARY_DIR}/doc/changelog)
      get_filename_component(name ${file} NAME)
      add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/doc/${name}.gz
        COMMAND sh -c "\"$1\" -9n <\"$2\" >\"$3\"" sh ${TAVORIN_GZIP} ${file} ${CMAKE_BINARY_DIR}/doc/${name}.gz
        DEPENDS ${file} VERBATIM)
      list(APPEND compressed ${CMAKE_BINARY_DIR}/doc/${name}.gz)
    endforeach()
    add_custom_target(compressed_docs ALL DEPENDS ${compressed})
    install(FILES ${CMAKE_BINARY_DIR}/doc/tavorin.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    list(APPEND doc_files ${CMAKE_BINARY_DIR}/doc/changelog.gz)
  else()
    install(FILES ${PROJECT_SOURCE_DIR}/man/tavorin.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
  install(FILES ${doc_files} DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
endif()

set(CPACK_PACKAGE_NAME tavorin)
set(CPACK_PACKAGE_VENDOR "Tavorin developers")
set(CPACK_PACKAGE_CONTACT "${TAVORIN_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "list, edit, cut and convert DOOM, DOOM II and Heretic demo files")
# The long description as Debian writes it: lines of at most 79 characters,
# to which the package tools add one leading blank.
set(CPACK_PACKAGE_DESCRIPTION [[
Tavorin is a console utility for demo recordings (LMP files) of DOOM,
DOOM II and Heretic. It lists a folder of demos with each one's header, tic
count and playing time; sets a demo's version or viewpoint in place; cuts a
stretch of tics, chops the end or appends idle tics; and converts old demos
with the 7-byte header (versions 1.0 to 1.2) to the 13-byte layout (1.4 to
1.9). Every file it writes or edits keeps the modification time of the demo
it came from.]])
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
