# Power cuts under many copies: tests/powercut/powercut.py puts a mail directory on an ext4 file
# system of a loop device of its own, stops the copies of tests/soak/driver.cpp at a random
# instant, copies the device as far as it had been written, and checks the copy against the
# copies' journals before and after a round of new copies on it. The short version (3 cuts, one
# in each writeback setting) runs here; `make powercut` runs the long one. Needs root and a loop
# device (skipped otherwise); it changes the kernel's writeback settings while it runs.
if(SYSTEM_PYTHON AND TARGET tavemail_app AND TARGET tavemail-setup)
    add_test(NAME powercut.short
        COMMAND ${SYSTEM_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/powercut.py
                --driver $<TARGET_FILE:soak_driver> --setup $<TARGET_FILE:tavemail-setup>
                --cuts 3 --seconds 4 --restart-ops 6 --writeback all --seed 1 --time-limit 240)
    set_tests_properties(powercut.short PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77
        RESOURCE_LOCK writeback ENVIRONMENT "TAVEMAIL_TEST_TMP=${CMAKE_CURRENT_BINARY_DIR}/tmp")
endif()
