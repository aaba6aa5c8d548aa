#pragma once
// Process-wide state that start-up establishes before the main window exists.

#include <QString>

class QTextCodec;

// The program's directory, always with one trailing '/'.
extern QString appDir;
// The "windows-1251" codec of the configuration, log and HTML files.
extern QTextCodec *fileCodec;

// A file path from the settings as the program uses it: a relative path (with '/' or '\'
// separators) is taken inside the program's directory, whatever the current directory is; an
// absolute path and an empty text are returned unchanged.
QString programFilePath(const QString &path);
