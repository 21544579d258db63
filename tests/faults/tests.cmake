# The built tool against a misbehaving test agent; one case waits ~25 s.
cf_add_test(tst_faults LABELS faults PRIVATE_TMP TIMEOUT 300
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_faults.cpp)
if(CF_SANITIZE)
    target_compile_definitions(tst_faults PRIVATE CF_SANITIZED_BUILD)
endif()
