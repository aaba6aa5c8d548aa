#include "reportlock.h"

#include <QElapsedTimer>
#include <QThread>

ReportLock::Try ReportLock::failedOpen(Standing standing, bool cannotMake, bool refused)
{
    switch (standing) {
    case Standing::NotAFile:
        return CannotOpen;
    case Standing::Nothing:
        return cannotMake ? CannotMake : Passing;
    case Standing::File:
        break;
    }
    return refused ? CannotOpen : Passing;
}

ReportLock::Taken ReportLock::take(const QString &path, int waitMs, const std::function<bool()> &cancelled)
{
    release();
    this->path = path;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const Try got = tryTake();
        switch (got) {
        case Got:
            locked = true;
            return Held;
        case NoLocks:
        case CannotMake:
            closeFile();
            return Unavailable;
        case CannotOpen:
            closeFile();
            return Failed;
        case HeldByAnother:
        case Passing:
            break;
        }
        if (got == Passing)
            closeFile(); // opened again at the next try
        if (cancelled()) {
            closeFile();
            return Cancelled;
        }
        if (waited.elapsed() >= waitMs) {
            closeFile();
            return got == Passing ? Failed : Busy;
        }
        QThread::msleep(20);
    }
}
