pm_add_test(tst_icon SOURCES tst_icon.cpp)
