# Data-source lists and model fills, the settings dialog, and the tray.
pm_add_test(tst_datasources SOURCES tst_datasources.cpp)
pm_add_test(tst_modelfills SOURCES tst_modelfills.cpp)
pm_add_test(tst_tsets SOURCES tst_tsets.cpp trayfixture.h)
set_tests_properties(tst_tsets PROPERTIES RESOURCE_LOCK keychain)
pm_add_test(tst_tray SOURCES tst_tray.cpp trayfixture.h X11 TIMEOUT 180)
pm_add_test(tst_trayless SOURCES tst_trayless.cpp trayfixture.h)
