# The installer, driven as an administrator would, with the tables read back by python3-dbfread
# and changed behind its back by python3-dbf.
if(SYSTEM_PYTHON AND TARGET tavemail-setup)
    add_test(NAME setup.installer
        COMMAND ${SYSTEM_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/installer_test.py $<TARGET_FILE:tavemail-setup>)
    set_tests_properties(setup.installer PROPERTIES
        ENVIRONMENT "TAVEMAIL_TEST_TMP=${CMAKE_CURRENT_BINARY_DIR}/tmp")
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
