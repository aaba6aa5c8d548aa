# Text, number, date-time and duration helpers of the utility library.
pm_add_test(tst_textutil SOURCES tst_textutil.cpp LOCALES C.UTF-8 ru_RU.UTF-8 ar_EG.UTF-8 fa_IR.UTF-8)
pm_add_test(tst_numbers SOURCES tst_numbers.cpp LOCALES C.UTF-8 ru_RU.UTF-8)
pm_add_test(tst_epochtime SOURCES tst_epochtime.cpp ZONES UTC Europe/Moscow Europe/Berlin LOCALES C.UTF-8 ru_RU.UTF-8)
pm_add_test(tst_durations SOURCES tst_durations.cpp ZONES UTC Europe/Moscow Europe/Berlin LOCALES C.UTF-8 ru_RU.UTF-8)
pm_add_test(tst_codepages SOURCES tst_codepages.cpp)
pm_add_test(tst_htmltable SOURCES tst_htmltable.cpp)
