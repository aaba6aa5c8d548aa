pm_add_test(tst_csvimport SOURCES tst_csvimport.cpp LOCALES C.UTF-8 ru_RU.UTF-8)
