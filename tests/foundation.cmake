# Format records, number and date text, files, paths, environment and start-up.
pm_add_test(tst_format SOURCES tst_format.cpp ZONES UTC Europe/Moscow LOCALES C.UTF-8 ru_RU.UTF-8)
pm_add_test(tst_files SOURCES tst_files.cpp)
pm_add_test(tst_startup SOURCES tst_startup.cpp LOCALES C.UTF-8 ru_RU.UTF-8)
pm_add_test(tst_icon SOURCES tst_icon.cpp)
