#pragma once
// The turn of one writer of a report: an exclusive lock of the system on the report's lock file
// beside the main page, taken on an open file, so that it ends with the process that holds it
// whatever becomes of its id (a reused pid, another pid namespace). Writers of one process
// exclude each other too: the lock belongs to the open file, not to the process. The lock file
// stays in place after release. The code of each system is in reportlock_unix.cpp and
// reportlock_win.cpp.

#include <QString>

#include <functional>

enum class LockTry; // reportlock_p.h

class ReportLock
{
public:
    enum Taken {
        Held,        // this writer's turn
        Busy,        // another writer held it past the wait
        Cancelled,   // cancelled while waiting
        Unavailable, // the file system has no locks, or the lock file cannot be made there: the
                     // report goes on without one
        Failed,      // the lock file stands but cannot be opened as one (no right, or no regular
                     // file), or passing errors lasted past the wait: the report is not written
    };

    ReportLock() = default;
    ~ReportLock() { release(); }
    ReportLock(const ReportLock &) = delete;
    ReportLock &operator=(const ReportLock &) = delete;

    // Tries for the lock on path until it is had or waitMs have passed; cancelled is asked
    // between two tries.
    Taken take(const QString &path, int waitMs, const std::function<bool()> &cancelled);
    bool held() const { return locked; }
    // For Unavailable and Failed: why.
    const QString &errorText() const { return error; }
    void release();

private:
    // One attempt of the system's own; sets error for every result but Got and HeldByAnother.
    LockTry tryTake();
    void closeFile();

    QString path;
    QString error;
    bool locked = false;
    qintptr handle = -1; // the open lock file: a descriptor, or a HANDLE on Windows
};
