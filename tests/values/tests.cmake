cf_add_test(tst_values LABELS values SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_values.cpp)
cf_add_test(tst_filters LABELS values SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_filters.cpp)

# Once more under zones whose clocks jump: 02:30 on 2026-03-29 does not exist
# in Berlin, and midnight of 2025-09-07 does not exist in Santiago.
add_test(NAME tst_values_berlin COMMAND tst_values)
add_test(NAME tst_filters_santiago COMMAND tst_filters)
set_tests_properties(tst_values_berlin tst_filters_santiago PROPERTIES LABELS values TIMEOUT 300)
set_tests_properties(tst_values_berlin PROPERTIES ENVIRONMENT TZ=Europe/Berlin)
set_tests_properties(tst_filters_santiago PROPERTIES ENVIRONMENT TZ=America/Santiago)
