# Install rules and the Debian package (cpack -G DEB, `make deb`): the two programs into the
# prefix's bin, their manual pages into man1 and man8, and into the documentation directory the
# copyright file, the changelog, the README and the file-format document. Everything but the
# copyright file is installed compressed with gzip -9n (no name or time stamp), as Debian has
# its manual pages and documentation. Shared-library dependencies (libarchive13, libncursesw6,
# libtinfo6, libstdc++6, libgcc-s1, libc6) are found by dpkg-shlibdeps.
include(GNUInstallDirs)

foreach(program tavemail tavemail-setup)
    if(TARGET ${program})
        install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
        # A stripped install (CPACK_STRIP_FILES, cmake --install --strip) also drops the
        # compiler's .comment and .note sections, as Debian's dh_strip does.
        install(CODE "if(CMAKE_INSTALL_DO_STRIP)
            execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
                --remove-section=.note
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${program}>\"
                COMMAND_ERROR_IS_FATAL ANY)
        endif()")
    endif()
endforeach()

# tavemail_gzip(SOURCE NAME DESTINATION): SOURCE compressed into build/share/NAME.gz at build
# time and installed into DESTINATION.
find_program(GZIP gzip REQUIRED)
set(compressed_files)
function(tavemail_gzip source name destination)
    set(gz ${CMAKE_BINARY_DIR}/share/${name}.gz)
    add_custom_command(OUTPUT ${gz}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/share
        COMMAND ${GZIP} -9n -c ${source} > ${gz}
        DEPENDS ${source} VERBATIM)
    set(compressed_files ${compressed_files} ${gz} PARENT_SCOPE)
    install(FILES ${gz} DESTINATION ${destination})
endfunction()

foreach(page tavemail.1 tavemail-setup.8)
    string(REGEX REPLACE ".*\\." "" section ${page})
    tavemail_gzip(${CMAKE_SOURCE_DIR}/doc/man/${page} ${page} ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()

# The changelog is in the Debian format (debian/changelog, kept with dch); its newest entry must
# carry the project's version, which is the package's.
file(STRINGS ${CMAKE_SOURCE_DIR}/debian/changelog changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^tavemail \\(([^)]+)\\) ")
    message(FATAL_ERROR "debian/changelog: the first line is not an entry for tavemail")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "debian/changelog: the newest entry is for version ${CMAKE_MATCH_1}, "
        "the project is version ${PROJECT_VERSION}: add an entry (dch -v ${PROJECT_VERSION})")
endif()
# A native package: the one changelog is changelog.gz, not changelog.Debian.gz.
tavemail_gzip(${CMAKE_SOURCE_DIR}/debian/changelog changelog ${CMAKE_INSTALL_DOCDIR})
tavemail_gzip(${CMAKE_SOURCE_DIR}/README.md README.md ${CMAKE_INSTALL_DOCDIR})
tavemail_gzip(${CMAKE_SOURCE_DIR}/doc/file-formats.md file-formats.md ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_SOURCE_DIR}/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
add_custom_target(compressed_docs ALL DEPENDS ${compressed_files})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavemail)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "tavemail")
set(CPACK_PACKAGE_CONTACT
    "tavemail maintainers <maintainers@users.noreply.c-seed-5c4ee3ca.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "multi-user e-mail for a small office in a text terminal")
# The extended description as Debian wants it: lines under 80 columns, each becoming one line
# of the control file's Description field (CPack indents them).
set(CPACK_PACKAGE_DESCRIPTION [[
Every user runs a copy of tavemail in an 80x25 text terminal on one shared
directory. The mail, the users and the settings are dBASE III tables with
NTX indexes in that directory, and the copies coordinate only through those
files and their record locks; there is no server. The directory may live on
a network file system that carries byte-range locks between its clients.

tavemail-setup creates the directory for a Unix group, checks and repairs
the tables and indexes, backs them up while users work, restores them, and
exports a user's mail as an mbox file.]])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
# Control files 0644 and the maintainer scripts (none) 0755, whatever the umask of the build.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
