#pragma once
// Start-up of the program: what must hold before the main window is built.

#include <QString>

// A time format with 24-hour hours: every 'h' becomes 'H', and a lone hour letter is doubled
// (runs of two or more stay as they are).
QString twentyFourHourFormat(const QString &format);

// Runs once the application object exists: the application's identity, the file codec,
// a default locale that neither writes nor accepts group separators, the 24-hour short time
// format of localeFormat and the program directory (appDir).
void startUp();
