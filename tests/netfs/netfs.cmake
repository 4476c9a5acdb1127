# Two client machines on one mail directory over a real network file system:
# tests/netfs/gluster.py starts a private GlusterFS volume on loopback, mounts it twice and runs
# the test with the two mount points; it tears everything down afterwards. netfs.soak runs the
# soak (tests/soak/soak.py, kills included) with its copies split across the two mounts;
# netfs.two_clients (tests/netfs/two_clients_test.py) runs one tavemail at a terminal on each;
# netfs.check (tests/netfs/check_test.py) has tavemail-setup check read a client's set-up.
# netfs.faults (tests/netfs/faults_test.py, which starts its volume itself to strike it) restarts
# the server, loses a client and cuts a client's network while soak copies work on both.
# Needs root, /dev/fuse and the GlusterFS packages (skipped otherwise); one glusterd at a time.
find_program(TMUX tmux)
set(netfs_gluster ${SYSTEM_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/gluster.py ${SYSTEM_PYTHON})
if(SYSTEM_PYTHON AND TARGET tavemail_app AND TARGET tavemail-setup)
    add_test(NAME netfs.soak
        COMMAND ${netfs_gluster} ${CMAKE_CURRENT_SOURCE_DIR}/soak/soak.py
                --driver $<TARGET_FILE:soak_driver> --setup $<TARGET_FILE:tavemail-setup>
                --copies 8 --ops 6 --seed 3 --kills 8 --mounts)
    set_tests_properties(netfs.soak PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77
        RESOURCE_LOCK glusterfs ENVIRONMENT "TAVEMAIL_TEST_TMP=${CMAKE_CURRENT_BINARY_DIR}/tmp")
endif()
if(SYSTEM_PYTHON AND TARGET tavemail_app AND TARGET tavemail-setup)
    add_test(NAME netfs.faults
        COMMAND ${SYSTEM_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/faults_test.py
                $<TARGET_FILE:soak_driver> $<TARGET_FILE:tavemail-setup>)
    set_tests_properties(netfs.faults PROPERTIES TIMEOUT 420 SKIP_RETURN_CODE 77
        RESOURCE_LOCK glusterfs ENVIRONMENT "TAVEMAIL_TEST_TMP=${CMAKE_CURRENT_BINARY_DIR}/tmp")
endif()
if(SYSTEM_PYTHON AND TARGET tavemail-setup)
    add_test(NAME netfs.check
        COMMAND ${netfs_gluster} ${CMAKE_CURRENT_LIST_DIR}/check_test.py
                $<TARGET_FILE:tavemail-setup>)
    set_tests_properties(netfs.check PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77
        RESOURCE_LOCK glusterfs ENVIRONMENT "TAVEMAIL_TEST_TMP=${CMAKE_CURRENT_BINARY_DIR}/tmp")
endif()
if(TMUX AND SYSTEM_PYTHON AND TARGET tavemail AND TARGET tavemail-setup)
    add_test(NAME netfs.two_clients
        COMMAND ${netfs_gluster} ${CMAKE_CURRENT_LIST_DIR}/two_clients_test.py
                $<TARGET_FILE:tavemail> $<TARGET_FILE:tavemail-setup>)
    set_tests_properties(netfs.two_clients PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77
        RESOURCE_LOCK glusterfs ENVIRONMENT "TAVEMAIL_TEST_TMP=${CMAKE_CURRENT_BINARY_DIR}/tmp")
endif()
# netfs.trips (tests/netfs/trips_test.py): the file server's operations per send and per
# read-new-mail selection of two copies (tests/netfs/trips_driver.cpp), counted by the volume's
# profile, against the most each may cost.
if(SYSTEM_PYTHON AND TARGET tavemail_app)
    add_executable(trips_driver ${CMAKE_CURRENT_LIST_DIR}/trips_driver.cpp)
    target_link_libraries(trips_driver PRIVATE tavemail_app)
    target_include_directories(trips_driver PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    add_test(NAME netfs.trips
        COMMAND ${netfs_gluster} ${CMAKE_CURRENT_LIST_DIR}/trips_test.py
                $<TARGET_FILE:trips_driver>)
    set_tests_properties(netfs.trips PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77
        RESOURCE_LOCK glusterfs ENVIRONMENT "TAVEMAIL_TEST_TMP=${CMAKE_CURRENT_BINARY_DIR}/tmp")
endif()
