cf_add_test(tst_display LABELS display SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_display.cpp)
cf_add_test(tst_rendering LABELS display SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_rendering.cpp)
