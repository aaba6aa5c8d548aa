# Main window: declaration, configuration file, log, password store, widget helpers.
pm_add_test(tst_widgethelpers SOURCES tst_widgethelpers.cpp LOCALES C.UTF-8 ru_RU.UTF-8)
pm_add_test(tst_logfile SOURCES tst_logfile.cpp ZONES UTC Europe/Moscow)
pm_add_test(tst_passwordstore SOURCES tst_passwordstore.cpp)
set_tests_properties(tst_passwordstore PROPERTIES RESOURCE_LOCK keychain)
# The same program without a reachable session bus: every call must fail, and soon.
add_test(NAME tst_passwordstore:nostore COMMAND tst_passwordstore)
set_tests_properties(tst_passwordstore:nostore PROPERTIES TIMEOUT 60 ENVIRONMENT
  "TZ=UTC;LC_ALL=C.UTF-8;LANG=C.UTF-8;QT_QPA_PLATFORM=offscreen;PM_EXPECT_NO_STORE=1;DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/perimonitor-bus")
pm_add_test(tst_mainmeta SOURCES tst_mainmeta.cpp)
pm_add_test(tst_mainconfig SOURCES tst_mainconfig.cpp mainfixture.h TIMEOUT 180)
set_tests_properties(tst_mainconfig PROPERTIES RESOURCE_LOCK keychain)
pm_add_test(tst_mainlog SOURCES tst_mainlog.cpp mainfixture.h ZONES UTC Europe/Berlin)
pm_add_test(tst_mainshutdown SOURCES tst_mainshutdown.cpp mainfixture.h TIMEOUT 120)
set_tests_properties(tst_mainshutdown PROPERTIES RESOURCE_LOCK keychain)
# The configuration without a reachable credential store.
add_test(NAME tst_mainconfig:nostore COMMAND tst_mainconfig noStoreSessionOnly noStoreKeepsLegacyValue)
set_tests_properties(tst_mainconfig:nostore PROPERTIES TIMEOUT 120 ENVIRONMENT
  "TZ=UTC;LC_ALL=C.UTF-8;LANG=C.UTF-8;QT_QPA_PLATFORM=offscreen;PM_EXPECT_NO_STORE=1;DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/perimonitor-bus")
