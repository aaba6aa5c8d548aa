# Data-source lists and model fills, the settings dialog, and the tray.
pm_add_test(tst_datasources SOURCES tst_datasources.cpp)
pm_add_test(tst_modelfills SOURCES tst_modelfills.cpp)
