# Result tree, gap counting, refresh worker and refresh control.
pm_add_test(tst_resulttree SOURCES tst_resulttree.cpp)
pm_add_test(tst_gapcount SOURCES tst_gapcount.cpp ZONES UTC Europe/Moscow Europe/Berlin)
