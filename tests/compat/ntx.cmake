# NTX files written by the engine, read by Perl's XBase::Index (Debian libdbd-xbase-perl).
# (XBase::Index reads NTX files but cannot create them, so only this direction is tested.)
add_executable(ntx_tool ${CMAKE_CURRENT_SOURCE_DIR}/compat/ntx_tool.cpp)
target_link_libraries(ntx_tool PRIVATE tavemail_xbase)

if(PERL)
    add_test(NAME compat_ntx_xbase_perl
        COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/compat/ntx_compat.sh $<TARGET_FILE:ntx_tool>
            ${PERL} ${CMAKE_CURRENT_SOURCE_DIR}/compat ${CMAKE_CURRENT_BINARY_DIR}/tmp)
endif()
