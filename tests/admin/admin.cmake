# The two-copy test of the maintenance functions checks the directory afterwards with the
# real `tavemail-setup check`; it gets the binary's path at compile time.
if(TARGET test_admin AND TARGET tavemail-setup)
    add_dependencies(test_admin tavemail-setup)
    target_compile_definitions(test_admin PRIVATE
        TAVEMAIL_SETUP_BINARY="$<TARGET_FILE:tavemail-setup>")
endif()
