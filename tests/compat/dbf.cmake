# DBF files checked against independent libraries: python3-dbf and python3-dbfread, both
# Debian packages of the system Python (/usr/bin/python3). dbf_tool drives the engine.
add_executable(dbf_tool ${CMAKE_CURRENT_LIST_DIR}/dbf_tool.cpp)
target_link_libraries(dbf_tool PRIVATE tavemail_xbase)

if(NOT SYSTEM_PYTHON)
    message(STATUS "DBF compatibility tests skipped: no /usr/bin/python3")
    return()
endif()

foreach(scenario from-python-dbf to-dbfread)
    add_test(NAME compat_dbf_${scenario}
        COMMAND ${SYSTEM_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/dbf_compat.py
            $<TARGET_FILE:dbf_tool> ${scenario})
    set_tests_properties(compat_dbf_${scenario} PROPERTIES
        SKIP_RETURN_CODE 77
        ENVIRONMENT "TAVEMAIL_TEST_TMP=${CMAKE_CURRENT_BINARY_DIR}/tmp")
endforeach()
