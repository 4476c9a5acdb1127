# Install rules and the Debian package (cpack -G DEB, `make deb`): the two programs into the
# prefix's bin, their manual pages (compressed) into man1 and man8, the README and the
# file-format document into the documentation directory. Shared-library dependencies (libncursesw6,
# libtinfo6, libstdc++6, libc6) are found by dpkg-shlibdeps.
include(GNUInstallDirs)

foreach(program tavemail tavemail-setup)
    if(TARGET ${program})
        install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    endif()
endforeach()
# Manual pages are installed compressed (gzip -9n: no name or time stamp), as Debian has them.
find_program(GZIP gzip REQUIRED)
set(man_pages)
foreach(page tavemail.1 tavemail-setup.8)
    set(gz ${CMAKE_BINARY_DIR}/man/${page}.gz)
    add_custom_command(OUTPUT ${gz}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
        COMMAND ${GZIP} -9n -c ${CMAKE_SOURCE_DIR}/doc/man/${page} > ${gz}
        DEPENDS ${CMAKE_SOURCE_DIR}/doc/man/${page} VERBATIM)
    list(APPEND man_pages ${gz})
    string(REGEX REPLACE ".*\\." "" section ${page})
    install(FILES ${gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${man_pages})
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/doc/file-formats.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavemail)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "tavemail")
set(CPACK_PACKAGE_CONTACT "tavemail maintainers <root@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "multi-user e-mail for a small office in a text terminal")
set(CPACK_PACKAGE_DESCRIPTION
    "Every user runs a copy of tavemail in an 80x25 text terminal on one shared directory; \
the mail, the users and the settings are dBASE III tables with NTX indexes there, and the \
copies coordinate only through those files and their record locks. tavemail-setup creates \
the directory (optionally shared by a Unix group), checks and repairs the tables and exports \
mail as mbox.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
include(CPack)
