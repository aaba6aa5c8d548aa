#pragma once
// Process-wide state that start-up establishes before the main window exists.

#include <QString>

class QTextCodec;

// The program's directory, always with one trailing '/'.
extern QString appDir;
// The "windows-1251" codec of the configuration, log and HTML files.
extern QTextCodec *fileCodec;
