# The mail sent from scripts (`tavemail-setup send` and `unread`) is tested against copies of
# the program running in the same directory; the test gets the binary's path at compile time.
if(TARGET test_sending AND TARGET tavemail-setup)
    add_dependencies(test_sending tavemail-setup)
    target_compile_definitions(test_sending PRIVATE
        TAVEMAIL_SETUP_BINARY="$<TARGET_FILE:tavemail-setup>")
endif()
