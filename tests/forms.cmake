# Widgets and forms: the main window form, the clickable frame, the graph view, the tab-page
# manager, window geometry and the text dialog.
pm_add_test(tst_mainform SOURCES tst_mainform.cpp)
# On the X server, so that the mouse grab is a real one.
pm_add_test(tst_buttonframe SOURCES tst_buttonframe.cpp X11)
pm_add_test(tst_tabpages SOURCES tst_tabpages.cpp)
pm_add_test(tst_windowgeometry SOURCES tst_windowgeometry.cpp)
pm_add_test(tst_tefrm SOURCES tst_tefrm.cpp)
# The same round trip on the X server, where a window manager frames the window.
pm_add_test(tst_windowgeometry_wm SOURCES tst_windowgeometry_wm.cpp X11)
# It builds the main window too, which reads the stored password.
set_tests_properties(tst_windowgeometry_wm PROPERTIES RESOURCE_LOCK keychain)
