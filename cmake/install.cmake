# Installing tiklog, tikflip and tiktop as a Linux tool: the programs in bin/, their manual pages in
# share/man/man1/, the installed README.md, the license and a Debian copyright file in
# share/doc/tik/. The Debian package (`cpack -G DEB` in the build directory) holds exactly
# these files.
include(GNUInstallDirs)

# Everything the package ships is in this component, so that install rules of anything else the
# build pulls in never end up in it.
set(TIK_INSTALL_COMPONENT tik)

install(TARGETS tiklog tikflip tiktop
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${TIK_INSTALL_COMPONENT})

# Manual pages go out compressed with `gzip -9n`, as Debian keeps them: no file name and no
# time stamp inside, so two builds of one source give the same package. Without gzip they are
# installed as they are; man reads both.
set(tik_man_sources ${PROJECT_SOURCE_DIR}/man/tiklog.1 ${PROJECT_SOURCE_DIR}/man/tikflip.1
                    ${PROJECT_SOURCE_DIR}/man/tiktop.1)
find_program(TIK_GZIP gzip)
if(TIK_GZIP)
  set(tik_man_pages)
  foreach(source ${tik_man_sources})
    get_filename_component(page ${source} NAME)
    set(compressed ${PROJECT_BINARY_DIR}/man/${page}.gz)
    add_custom_command(
      OUTPUT ${compressed}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
      COMMAND ${CMAKE_COMMAND} -E copy ${source} ${PROJECT_BINARY_DIR}/man/${page}
      COMMAND ${TIK_GZIP} -9nf ${PROJECT_BINARY_DIR}/man/${page}
      DEPENDS ${source}
      COMMENT "Compressing manual page ${page}"
      VERBATIM)
    list(APPEND tik_man_pages ${compressed})
  endforeach()
  add_custom_target(tik_man_pages ALL DEPENDS ${tik_man_pages})
else()
  set(tik_man_pages ${tik_man_sources})
endif()
install(FILES ${tik_man_pages}
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${TIK_INSTALL_COMPONENT})

# Debian looks for the license of a package in share/doc/<package>/copyright.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE tik_license)
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/doc/copyright
     CONTENT "tik: ${PROJECT_DESCRIPTION}\n\n${tik_license}" @ONLY)
# The repository's README is about building and trying the sources; the installed one is
# written for a system that has only the programs and their pages.
install(FILES ${PROJECT_SOURCE_DIR}/doc/README.installed.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME README.md COMPONENT ${TIK_INSTALL_COMPONENT})
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/doc/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT ${TIK_INSTALL_COMPONENT})

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tik)
set(CPACK_PACKAGE_VENDOR "the tik authors")
set(CPACK_PACKAGE_CONTACT "tik maintainers <tik-maintainers@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "download counters for DOS-era bulletin board file lists")
# Lines as Debian shows them (under 80 characters); an empty line separates paragraphs.
set(CPACK_PACKAGE_DESCRIPTION [=[
tiklog reads the activity log of an Opus, Binkley or Maximus bulletin board,
typically run under a DOS emulator, and for every file sent to a caller raises
the download count kept in that file's line of its directory's FILES.BBS
list: right after the file name, or at a chosen column at the end of the line.

tikflip converts a board's lists from counts at the end of each line to counts
after the file name, area by area as AREAS.CTL names them.

tiktop writes a bulletin of the board's most downloaded files from those
counts, plain or in ANSI colours, for callers to see from a menu.

Lists are rewritten through FILES.BAK and never left half written. The DOS
drive letters in the board's files map onto host directories through
TIK_DRIVE_X variables.]=])
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
# Only the component above, from this build tree.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};${TIK_INSTALL_COMPONENT};/")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The library dependencies are read off the programs by dpkg-shlibdeps (package dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# A source package never takes build trees or editor files along.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/out/" "\\\\.swp$")

include(CPack)
