// The writers' lock on POSIX systems: flock(2) on the lock file, opened without following a
// symbolic link at its place and without blocking.
#include "reportlock.h"

#include "reportlock_p.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool noLocksError(int error)
{
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS
#if defined(ENOTSUP) && ENOTSUP != EOPNOTSUPP
           || error == ENOTSUP
#endif
        ;
}

// The lock file cannot be made where none stands.
bool cannotMakeError(int error)
{
    return error == ENOENT || error == ENOTDIR || error == EACCES || error == EPERM || error == EROFS
           || error == ENOSPC || error == EDQUOT || error == ENAMETOOLONG;
}

} // namespace

LockTry ReportLock::tryTake()
{
    const QByteArray name = QFile::encodeName(path);
    if (handle < 0) {
        // Without blocking: a FIFO at the place would wait for a writer that never comes.
        const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
        int fd = ::open(name.constData(), O_RDWR | O_CREAT | flags, 0666);
        if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
            fd = ::open(name.constData(), O_RDONLY | flags); // a lock needs no write
        if (fd < 0) {
            const int cause = errno;
            error = qt_error_string(cause);
            struct stat standing;
            const LockStanding stands = ::lstat(name.constData(), &standing) != 0 ? LockStanding::Nothing
                                        : S_ISREG(standing.st_mode)               ? LockStanding::File
                                                                                  : LockStanding::NotAFile;
            return failedLockOpen(stands, cannotMakeError(cause), cause == EACCES || cause == EPERM);
        }
        handle = fd;
        struct stat opened;
        if (::fstat(fd, &opened) == 0 && !S_ISREG(opened.st_mode)) {
            error = QString();
            return LockTry::CannotOpen;
        }
    }
    if (::flock(int(handle), LOCK_EX | LOCK_NB) == 0)
        return LockTry::Got;
    const int cause = errno;
    if (cause == EWOULDBLOCK)
        return LockTry::HeldByAnother;
    error = qt_error_string(cause);
    return noLocksError(cause) ? LockTry::NoLocks : LockTry::Passing;
}

void ReportLock::closeFile()
{
    if (handle >= 0)
        ::close(int(handle));
    handle = -1;
    locked = false;
}

void ReportLock::release()
{
    // Closing the file lets the lock go; the file stays for the next writer.
    closeFile();
}
