# Many copies on one directory: tests/soak/soak.py starts copies of tests/soak/driver.cpp as
# separate processes on one mail directory (some killed with SIGKILL at random moments),
# then checks the tables against the copies' journals with tests/soak/check.py and runs
# `tavemail-setup check`. The short version runs here; `make soak` runs the long one.
if(TARGET tavemail_app)
    add_executable(soak_driver ${CMAKE_CURRENT_LIST_DIR}/driver.cpp)
    target_link_libraries(soak_driver PRIVATE tavemail_app)
    # The mail directory and the copies' stations come from the test kit (tests/support).
    target_include_directories(soak_driver PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    if(SYSTEM_PYTHON AND TARGET tavemail-setup)
        add_test(NAME soak.short
            COMMAND ${SYSTEM_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/soak.py
                    --driver $<TARGET_FILE:soak_driver> --setup $<TARGET_FILE:tavemail-setup>
                    --copies 8 --ops 6 --seed 1)
        add_test(NAME soak.crash_short
            COMMAND ${SYSTEM_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/soak.py
                    --driver $<TARGET_FILE:soak_driver> --setup $<TARGET_FILE:tavemail-setup>
                    --copies 8 --ops 6 --seed 2 --kills 8)
        add_test(NAME soak.backups
            COMMAND ${SYSTEM_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/soak.py
                    --driver $<TARGET_FILE:soak_driver> --setup $<TARGET_FILE:tavemail-setup>
                    --copies 8 --ops 8 --seed 4 --kills 4 --backups)
        set_tests_properties(soak.short soak.crash_short soak.backups PROPERTIES TIMEOUT 300
            ENVIRONMENT "TAVEMAIL_TEST_TMP=${CMAKE_CURRENT_BINARY_DIR}/tmp")
    endif()
endif()
