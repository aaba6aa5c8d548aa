# SQL execution, the signalling query, message hooks and the shared ODBC test environment.
pm_add_test(tst_sqlexec SOURCES tst_sqlexec.cpp)
pm_add_test(tst_esqlquery SOURCES tst_esqlquery.cpp)
pm_add_test(tst_messages SOURCES tst_messages.cpp)
pm_add_test(tst_testsupport SOURCES tst_testsupport.cpp ZONES UTC Europe/Moscow Europe/Berlin)
pm_add_test(tst_sqltext SOURCES tst_sqltext.cpp LOCALES C.UTF-8 ru_RU.UTF-8)
pm_add_test(tst_pmarchive SOURCES tst_pmarchive.cpp)
add_dependencies(tst_pmarchive pm-archive)
