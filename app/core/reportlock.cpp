#include "reportlock.h"

#include "reportlock_p.h"

#include <QElapsedTimer>
#include <QThread>

LockTry failedLockOpen(LockStanding standing, bool cannotMake, bool refused)
{
    switch (standing) {
    case LockStanding::NotAFile:
        return LockTry::CannotOpen;
    case LockStanding::Nothing:
        return cannotMake ? LockTry::CannotMake : LockTry::Passing;
    case LockStanding::File:
        break;
    }
    return refused ? LockTry::CannotOpen : LockTry::Passing;
}

ReportLock::Taken ReportLock::take(const QString &path, int waitMs, const std::function<bool()> &cancelled)
{
    release();
    this->path = path;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const LockTry got = tryTake();
        switch (got) {
        case LockTry::Got:
            locked = true;
            return Held;
        case LockTry::NoLocks:
        case LockTry::CannotMake:
            closeFile();
            return Unavailable;
        case LockTry::CannotOpen:
            closeFile();
            return Failed;
        case LockTry::HeldByAnother:
        case LockTry::Passing:
            break;
        }
        if (got == LockTry::Passing)
            closeFile(); // opened again at the next try
        if (cancelled()) {
            closeFile();
            return Cancelled;
        }
        if (waited.elapsed() >= waitMs) {
            closeFile();
            return got == LockTry::Passing ? Failed : Busy;
        }
        QThread::msleep(20);
    }
}
