# The install rules and the manual pages (tests/package/install_test.sh), and two Unix users of
# one group on a shared directory (tests/package/two_users_test.py; needs root to add the
# users and the group, skipped otherwise). `make deb-test` runs the second against the
# installed Debian package.
add_test(NAME package.install
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/install_test.sh ${CMAKE_BINARY_DIR})
set_tests_properties(package.install PROPERTIES
    ENVIRONMENT "TAVEMAIL_TEST_TMP=${CMAKE_CURRENT_BINARY_DIR}/tmp")
if(SYSTEM_PYTHON AND TARGET tavemail AND TARGET tavemail-setup)
    add_test(NAME package.two_users
        COMMAND ${SYSTEM_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/two_users_test.py
                $<TARGET_FILE:tavemail> $<TARGET_FILE:tavemail-setup>)
    set_tests_properties(package.two_users PROPERTIES TIMEOUT 180 SKIP_RETURN_CODE 77)
endif()
