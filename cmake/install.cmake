# Installing Pagelark as a Debian program does: the command and the virtual
# printer in bin/, the manual page, the README; and the Debian package that
# `cpack -G DEB` makes of them.
include(GNUInstallDirs)

install(TARGETS pagelark RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The printer is one self-contained script: it runs from any directory.
install(PROGRAMS ${PROJECT_SOURCE_DIR}/tools/virtual-printer/virtual-printer
        DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME pagelark-virtual-printer)
install(FILES ${PROJECT_SOURCE_DIR}/doc/pagelark.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/pagelark)

# Installing and packaging take the build as it is and never start one
# (the packaging tests run beside the other tests).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pagelark)
set(CPACK_PACKAGE_VENDOR "Pagelark developers")
set(CPACK_PACKAGE_CONTACT "Pagelark developers <pagelark@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "download fonts and PostScript files to a PostScript printer")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Pagelark lists the Type 1 fonts (*.PFB) or PostScript files (*.PS) of a directory "
    "in a terminal window and writes the selected ones straight to a PostScript printer's "
    "port (parallel, USB, serial or a raw network socket), fonts with an exitserver "
    "preamble that keeps them resident. It comes with pagelark-virtual-printer, "
    "Ghostscript acting as a PostScript printer.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_STRIP_FILES ON)
# dpkg-shlibdeps finds the packages of the libraries the binary links; the
# virtual printer's needs cannot be computed.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ghostscript, python3")
# libcups is loaded only when a print server's queue is opened, so
# dpkg-shlibdeps cannot see it: it is recommended, since every printer but a
# print server's queue works without it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libcups2")
include(CPack)
