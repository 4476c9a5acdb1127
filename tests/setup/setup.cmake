# The installer, driven as an administrator would, with the tables read back by python3-dbfread
# and changed behind its back by python3-dbf.
if(SYSTEM_PYTHON AND TARGET tavemail-setup)
    add_test(NAME setup.installer
        COMMAND ${SYSTEM_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/installer_test.py $<TARGET_FILE:tavemail-setup>)
    set_tests_properties(setup.installer PROPERTIES
        ENVIRONMENT "TAVEMAIL_TEST_TMP=${CMAKE_CURRENT_BINARY_DIR}/tmp")
endif()
