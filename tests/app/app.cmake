# The real program in a real terminal: tests/app/tmux_app_test.py starts tavemail in a tmux
# pane on a directory made by tavemail-setup, signs on, opens a level menu and leaves, then
# reads the user table back with python3-dbfread.
find_program(TMUX tmux)
if(TMUX AND SYSTEM_PYTHON AND TARGET tavemail AND TARGET tavemail-setup)
    add_test(NAME app_tmux
        COMMAND ${SYSTEM_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/tmux_app_test.py
                $<TARGET_FILE:tavemail> $<TARGET_FILE:tavemail-setup>)
    set_tests_properties(app_tmux PROPERTIES TIMEOUT 120
        ENVIRONMENT "TAVEMAIL_TEST_TMP=${CMAKE_CURRENT_BINARY_DIR}/tmp")
endif()

# The same binary with its terminal taken away (SIGHUP, SIGTERM, the pane killed):
# tests/app/tmux_signal_test.py checks the sign-off, the work table and the tables afterwards.
if(TMUX AND SYSTEM_PYTHON AND TARGET tavemail AND TARGET tavemail-setup)
    add_test(NAME app_tmux_signals
        COMMAND ${SYSTEM_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/tmux_signal_test.py
                $<TARGET_FILE:tavemail> $<TARGET_FILE:tavemail-setup>)
    set_tests_properties(app_tmux_signals PROPERTIES TIMEOUT 120
        ENVIRONMENT "TAVEMAIL_TEST_TMP=${CMAKE_CURRENT_BINARY_DIR}/tmp")
endif()

# Ctrl-C, Ctrl-Z and fg, monochrome and NO_COLOR light bars, and TERM=dumb in a tmux pane.
if(TMUX AND SYSTEM_PYTHON AND TARGET tavemail AND TARGET tavemail-setup)
    add_test(NAME app_tmux_keys
        COMMAND ${SYSTEM_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/tmux_keys_test.py
                $<TARGET_FILE:tavemail> $<TARGET_FILE:tavemail-setup>)
    set_tests_properties(app_tmux_keys PROPERTIES TIMEOUT 120
        ENVIRONMENT "TAVEMAIL_TEST_TMP=${CMAKE_CURRENT_BINARY_DIR}/tmp")
endif()

# The fault seam test (fault_seam_test.cpp) checks the files after every failure with the
# built tavemail-setup.
if(TARGET test_app AND TARGET tavemail-setup)
    target_compile_definitions(test_app PRIVATE TAVEMAIL_SETUP="$<TARGET_FILE:tavemail-setup>")
    add_dependencies(test_app tavemail-setup)
endif()
