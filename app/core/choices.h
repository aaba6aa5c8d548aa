#pragma once
// The choices of the main window's combo boxes and tab pages by their fixed indexes (what the
// configuration stores and the program compares), and the seconds of a count in a unit.

#include <QtGlobal>

// Units of unitSeconds. The unit combo boxes hold them at the same indexes: dxtunit all five,
// perunit minutes to months and updunit minutes to days after their index 0.
enum TimeUnit { SecondsUnit = 0, MinutesUnit = 1, HoursUnit = 2, DaysUnit = 3, MonthsUnit = 4 };

// Index 0 of perunit, "< всё >": the whole table is read.
const int WholeTablePeriod = 0;
// Index 0 of updunit, "< никогда >": no auto-update.
const int NoAutoUpdate = 0;

// Indexes of the view choice (combo box viewtype) and of the channel-colour choice (chcolor).
enum ViewChoice { FullView = 0, LastCheckView = 1 };
enum ChannelColorChoice { LastCheckColor = 0, YellowWhenMixed = 1 };

// Page records of the main window's tab pages, hidden pages counted.
enum PageRecord {
    GraphPage = 0,
    TreePage = 1,
    OutputSettingsPage = 2,
    LogPage = 3,
    TestPage = 4,
    OdbcTestPage = 5
};

// Seconds of a count in a unit: seconds, minutes, hours, days; any other unit counts calendar
// months back from today's local date.
qint64 unitSeconds(int count, int unit);
