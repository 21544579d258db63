# The scripted stand-in for the agent service that the tests talk to.
add_executable(cf-test-agent ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(cf-test-agent PRIVATE Qt5::Core Qt5::Network)
cf_enable_warnings(cf-test-agent)

cf_add_test(tst_testagent LABELS agent PRIVATE_TMP TIMEOUT 120
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_testagent.cpp)
