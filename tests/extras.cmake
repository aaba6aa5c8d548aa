# Record streams, cell editing and value check, and the graph view.
pm_add_test(tst_recordstream SOURCES tst_recordstream.cpp
            ZONES UTC Europe/Moscow Europe/Berlin LOCALES C.UTF-8 ru_RU.UTF-8)
pm_add_test(tst_cellvalue SOURCES tst_cellvalue.cpp LOCALES C.UTF-8 ru_RU.UTF-8)
pm_add_test(tst_graphlayout SOURCES tst_graphlayout.cpp ZONES UTC Europe/Berlin)
# The main window's graph page, on the X server so that the screenshot shows the real window.
pm_add_test(tst_graphview SOURCES tst_graphview.cpp X11 ZONES UTC Europe/Berlin)
