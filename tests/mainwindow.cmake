# Main window: declaration, configuration file, log, password store, widget helpers.
pm_add_test(tst_widgethelpers SOURCES tst_widgethelpers.cpp LOCALES C.UTF-8 ru_RU.UTF-8)
pm_add_test(tst_logfile SOURCES tst_logfile.cpp ZONES UTC Europe/Moscow)
