# Installing Pagelark as a Debian program does: the command and the virtual
# printer in bin/, their manual pages compressed, the users' README, the
# copyright, the changelog and an example profile; and the Debian package
# that `cpack -G DEB` makes of them.
include(GNUInstallDirs)

set(docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/pagelark)
set(doc_out ${PROJECT_BINARY_DIR}/doc)

# Compressed as Debian ships them: the most, with no name or time inside,
# so that the same source gives the same bytes.
set(compressed)
foreach(name pagelark.1 pagelark-virtual-printer.1 changelog)
  add_custom_command(OUTPUT ${doc_out}/${name}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${doc_out}
    COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/doc/${name} > ${doc_out}/${name}.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/doc/${name} VERBATIM)
  list(APPEND compressed ${doc_out}/${name}.gz)
endforeach()
add_custom_command(OUTPUT ${doc_out}/README.md
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}/README.md -DOUTPUT=${doc_out}/README.md
          -P ${PROJECT_SOURCE_DIR}/cmake/user_readme.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/cmake/user_readme.cmake VERBATIM)
add_custom_target(pagelark_doc ALL DEPENDS ${compressed} ${doc_out}/README.md)

install(TARGETS pagelark RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The printer is one self-contained script: it runs from any directory.
install(PROGRAMS ${PROJECT_SOURCE_DIR}/tools/virtual-printer/virtual-printer
        DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME pagelark-virtual-printer)
install(FILES ${doc_out}/pagelark.1.gz ${doc_out}/pagelark-virtual-printer.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${doc_out}/README.md ${doc_out}/changelog.gz ${PROJECT_SOURCE_DIR}/doc/copyright
        DESTINATION ${docdir})
install(FILES ${PROJECT_SOURCE_DIR}/doc/win.ini DESTINATION ${docdir}/examples)

# Installing and packaging take the build as it is and never start one
# (the packaging tests run beside the other tests).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pagelark)
set(CPACK_PACKAGE_VENDOR "Pagelark developers")
set(CPACK_PACKAGE_CONTACT "Pagelark developers <pagelark@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "download fonts and PostScript files to a PostScript printer")
# Lines of at most 80 characters, as the control file wants them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Pagelark lists the fonts (Type 1, TrueType, OpenType) or PostScript files\n"
    "(*.PS) of a directory in a terminal window and writes the selected ones\n"
    "straight to a PostScript printer's port (parallel, USB, serial, a raw\n"
    "network socket or a print server's queue), fonts with an exitserver\n"
    "preamble that keeps them resident. It comes with pagelark-virtual-printer,\n"
    "Ghostscript acting as a PostScript printer, for trying it without one.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_STRIP_FILES ON)
# dpkg-shlibdeps finds the packages of the libraries the binary links: all
# that pagelark needs. Only the virtual printer needs Ghostscript and
# python3.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libcups is loaded only when a print server's queue is opened, so
# dpkg-shlibdeps cannot see it: it is recommended, since every printer but a
# print server's queue works without it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ghostscript, python3, libcups2")
include(CPack)
