cf_add_test(tst_records LABELS records SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_records.cpp)
cf_add_test(tst_records_attribute LABELS records
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_records_attribute.cpp)
