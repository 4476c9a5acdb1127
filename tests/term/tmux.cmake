# The real curses backend driven in tmux: tests/term/tmux_test.py starts the demo program in a
# tmux pane, types at it and reads the pane back.
find_program(TMUX tmux)
add_executable(term_demo ${CMAKE_CURRENT_LIST_DIR}/demo/term_demo.cpp)
target_link_libraries(term_demo PRIVATE tavemail_term)
if(TMUX AND SYSTEM_PYTHON)
    add_test(NAME term_tmux
        COMMAND ${SYSTEM_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/tmux_test.py $<TARGET_FILE:term_demo>)
    set_tests_properties(term_tmux PROPERTIES TIMEOUT 120
        ENVIRONMENT "TAVEMAIL_TEST_TMP=${CMAKE_CURRENT_BINARY_DIR}/tmp")
endif()
