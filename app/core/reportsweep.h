#pragma once
// The temporary files that this process made for report pages, and the sweep that removes a
// report's dead temporary files when a report starts.

#include <QString>
#include <QVector>

class QDateTime;
class ReportFiles;

// The temporary files this process has made, by absolute path: those of its reports being
// written (live), and those it could not remove once their report ended (left). This process
// knows its own by these names, not by the process id in them: another process (of another pid
// namespace) may have the same id.
namespace OwnTemporaryFiles {
// Registers a name before its file is made, so that no sweep takes it meanwhile.
void add(const QString &path);
// The file is gone, or is left behind: a left one is the next sweep's.
void remove(const QString &path);
void leave(const QString &path);
} // namespace OwnTemporaryFiles

// Removes the temporary files of the report in its folder that no writer writes any more, and
// gives their number:
// - this process's own that it left behind (never those of its reports being written);
// - with turnHeld (the caller holds the report's lock, so no other writer of this machine
//   writes it) every other one named after this machine;
// - any other one (another machine's, one the lock cannot vouch for, or one whose name is also
//   a name of a report in sharing, whose writer takes another lock) once nothing has written it
//   for an hour.
int sweepTemporaryFiles(const ReportFiles &files, bool turnHeld, const QDateTime &now,
                        const QVector<ReportFiles> &sharing = {});

// How long a temporary file nothing vouches for must lie untouched before a sweep removes it.
constexpr qint64 untouchedTemporarySeconds = 3600;
