# The real program end to end, on the X server of tools/test.
pm_add_test(tst_e2e SOURCES tst_e2e.cpp X11 TIMEOUT 180 LOCALES ru_RU.UTF-8 ZONES Europe/Moscow)
add_dependencies(tst_e2e Perimonitor)
