# Colours, tree view and HTML report.
pm_add_test(tst_viewrules SOURCES tst_viewrules.cpp
            ZONES UTC Europe/Moscow Europe/Berlin LOCALES C.UTF-8 ru_RU.UTF-8)
pm_add_test(tst_htmlreport SOURCES tst_htmlreport.cpp
            ZONES UTC Europe/Moscow Europe/Berlin LOCALES C.UTF-8 ru_RU.UTF-8)
pm_add_test(tst_viewswindow SOURCES tst_viewswindow.cpp
            ZONES UTC Europe/Moscow Europe/Berlin LOCALES C.UTF-8 ru_RU.UTF-8)
