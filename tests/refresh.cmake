# Result tree, gap counting, refresh worker and refresh control.
pm_add_test(tst_resulttree SOURCES tst_resulttree.cpp)
pm_add_test(tst_gapcount SOURCES tst_gapcount.cpp ZONES UTC Europe/Moscow Europe/Berlin)
pm_add_test(tst_refreshtext SOURCES tst_refreshtext.cpp
            ZONES UTC Europe/Moscow Europe/Berlin LOCALES C.UTF-8 ru_RU.UTF-8)
pm_add_test(tst_refreshworker SOURCES tst_refreshworker.cpp refreshfixture.h
            ZONES UTC Europe/Moscow Europe/Berlin TIMEOUT 300 LABELS database)
# Stops and starts the shared PostgreSQL server: never in parallel with another test.
pm_add_test(tst_refreshfaults SOURCES tst_refreshfaults.cpp refreshfixture.h TIMEOUT 300 LABELS database)
set_tests_properties(tst_refreshfaults PROPERTIES RUN_SERIAL TRUE)
pm_add_test(tst_refreshcontrol SOURCES tst_refreshcontrol.cpp windowfixture.h refreshfixture.h
            ZONES UTC Europe/Moscow Europe/Berlin TIMEOUT 300 LABELS database)
