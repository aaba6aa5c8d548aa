// Process-wide state that start-up establishes before the main window exists.
#ifndef PERIM_APPGLOBALS_H
#define PERIM_APPGLOBALS_H

#include <QString>

class QTextCodec;

// The program's directory, always with one trailing '/'.
extern QString appDir;
// The "windows-1251" codec of the configuration, log and HTML files.
extern QTextCodec *fileCodec;

#endif
