#pragma once
// The keys of the configuration file "Perimonitor.ini" and the forms their values take there.

#include <QString>

// A report or log path as the ini file keeps it: a path inside the program's directory is
// written relative to it (the file name alone for a file directly in it), so that a copy of the
// directory keeps to its own files; any other path, and a relative one, as it stands.
QString storedProgramPath(const QString &path);
