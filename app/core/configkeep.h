#pragma once
// The calls of the system that a save of the configuration file needs to keep the old file until
// the new one is shown whole. The code of each system is in configkeep_unix.cpp and
// configkeep_win.cpp.

#include <QString>

class QFile;

// Gives the file at path a second name, secondName, by a hard link (no room is taken for the
// data). The system's cause when none could be made; the file system may have no such links.
QString linkSecondName(const QString &path, const QString &secondName);

// Whether the process pid of this machine has ended (and is not merely out of reach).
bool processHasEnded(qint64 pid);

// Takes room for bytes in file, which is open for writing: the system's cause when the file
// system has none (a full disk, a quota, a file size limit).
QString takeRoom(QFile &file, qint64 bytes);
