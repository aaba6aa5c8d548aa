pm_add_test(tst_csvimport SOURCES tst_csvimport.cpp ZONES UTC Europe/Berlin LOCALES C.UTF-8 ru_RU.UTF-8)
# The test pages on the real main window; its configuration save reaches the credential store.
pm_add_test(tst_testpages SOURCES tst_testpages.cpp mainfixture.h LOCALES C.UTF-8 ru_RU.UTF-8 TIMEOUT 180)
set_tests_properties(tst_testpages:UTC:C.UTF-8 tst_testpages:UTC:ru_RU.UTF-8 PROPERTIES RESOURCE_LOCK keychain)
