#include "reportlock.h"

#include "reportlock_p.h"

#include <QElapsedTimer>
#include <QThread>

namespace {

// On Windows: the lock file cannot be made where none stands.
bool cannotMakeOnWindows(quint32 error)
{
    using namespace WindowsCode;
    switch (error) {
    case errorFileNotFound:
    case errorPathNotFound:
    case errorAccessDenied:
    case errorWriteProtect:
    case errorDiskFull:
    case errorHandleDiskFull:
    case errorFilenameExcedRange:
    case errorInvalidName:
    case errorBadPathname:
    case errorDirectory:
        return true;
    default:
        return false;
    }
}

} // namespace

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

LockTry failedLockOpenOnWindows(quint32 openError, quint32 attributes, quint32 attributesError)
{
    using namespace WindowsCode;
    // A file pending deletion, or one a scanner holds, is refused with "access denied" or a
    // sharing violation, its attributes too (a file pending deletion opens for nothing), and goes
    // by: only "not found" means that nothing stands. A file whose attributes read but that
    // refuses this user access stays so: it is refused at once.
    LockStanding stands = LockStanding::File;
    if (attributesError == errorFileNotFound || attributesError == errorPathNotFound)
        stands = LockStanding::Nothing;
    else if (attributesError == errorSuccess
             && (attributes & (fileAttributeDirectory | fileAttributeReparsePoint)))
        stands = LockStanding::NotAFile;
    const bool refused = openError == errorCantAccessFile
                         || (openError == errorAccessDenied && attributesError == errorSuccess);
    return failedLockOpen(stands, cannotMakeOnWindows(openError), refused);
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
