# The installer, driven as an administrator would, with the tables read back by python3-dbfread
# and changed behind its back by python3-dbf (installer_test.py); backups taken and put back,
# read by Python's tarfile and python3-dbfread (backup_test.py).
if(SYSTEM_PYTHON AND TARGET tavemail-setup)
    foreach(name installer backup)
        add_test(NAME setup.${name}
            COMMAND ${SYSTEM_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/${name}_test.py
                    $<TARGET_FILE:tavemail-setup>)
        set_tests_properties(setup.${name} PROPERTIES
            ENVIRONMENT "TAVEMAIL_TEST_TMP=${CMAKE_CURRENT_BINARY_DIR}/tmp")
    endforeach()
endif()

# The command lines of both programs: help, version, errors and exit statuses
# (command_line_test.py).
if(SYSTEM_PYTHON AND TARGET tavemail-setup AND TARGET tavemail)
    add_test(NAME setup.command_line
        COMMAND ${SYSTEM_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/command_line_test.py
                $<TARGET_FILE:tavemail> $<TARGET_FILE:tavemail-setup>)
    set_tests_properties(setup.command_line PROPERTIES
        ENVIRONMENT "TAVEMAIL_TEST_TMP=${CMAKE_CURRENT_BINARY_DIR}/tmp;TAVEMAIL_VERSION=${PROJECT_VERSION}")
endif()

# The tables read by pgdbf and Perl's DBD::XBase, and the mbox export read back by Python's
# mailbox module (tests/setup/interop_test.py). Dates in the export are local time: TZ=UTC.
find_program(PGDBF pgdbf)
if(SYSTEM_PYTHON AND PGDBF AND PERL AND TARGET tavemail-setup AND TARGET dbf_tool)
    add_test(NAME setup.interop
        COMMAND ${SYSTEM_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/interop_test.py
                $<TARGET_FILE:tavemail-setup> $<TARGET_FILE:dbf_tool>)
    set_tests_properties(setup.interop PROPERTIES
        ENVIRONMENT "TAVEMAIL_TEST_TMP=${CMAKE_CURRENT_BINARY_DIR}/tmp;TZ=UTC")
endif()
