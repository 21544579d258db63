# Process-level tests of the built korvexal-cli against the test agent.
foreach(name tst_commandline tst_entrypoint)
    cf_add_test(${name} LABELS cli PRIVATE_TMP TIMEOUT 300
                SOURCES ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp
                        ${CMAKE_CURRENT_LIST_DIR}/toolcase.h
                        ${CMAKE_CURRENT_LIST_DIR}/toolcase.cpp)
endforeach()
target_compile_definitions(tst_entrypoint PRIVATE CF_PROJECT_VERSION="${PROJECT_VERSION}")
