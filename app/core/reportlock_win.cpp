// The writers' lock on Windows: LockFileEx on the lock file, opened without following a
// reparse point at its place.
#include "reportlock.h"

#include "reportlock_p.h"

#include "winapi.h"

namespace {

HANDLE fileHandle(qintptr handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

// The lock file cannot be made where none stands.
bool cannotMakeError(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
        return true;
    default:
        return false;
    }
}

} // namespace

LockTry ReportLock::tryTake()
{
    if (handle == -1) {
        const auto name = reinterpret_cast<const wchar_t *>(path.utf16());
        const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
        // Backup semantics: a folder at the place opens too, and is then known as one.
        const DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS;
        HANDLE file = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_ALWAYS, flags,
                                  nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED)
            file = CreateFileW(name, GENERIC_READ, share, nullptr, OPEN_EXISTING, flags, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD cause = GetLastError();
            error = qt_error_string(int(cause));
            // A file pending deletion, or one a scanner holds, is refused with "access denied" or a
            // sharing violation, its attributes too (a file pending deletion opens for nothing),
            // and goes by: only "not found" means that nothing stands. A file whose attributes
            // read but that refuses this user access stays so: it is refused at once.
            const DWORD attributes = GetFileAttributesW(name);
            const DWORD unread = attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_SUCCESS;
            LockStanding stands = LockStanding::File;
            if (unread == ERROR_FILE_NOT_FOUND || unread == ERROR_PATH_NOT_FOUND)
                stands = LockStanding::Nothing;
            else if (unread == ERROR_SUCCESS
                     && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
                stands = LockStanding::NotAFile;
            const bool refused = cause == ERROR_CANT_ACCESS_FILE
                                 || (cause == ERROR_ACCESS_DENIED && unread == ERROR_SUCCESS);
            return failedLockOpen(stands, cannotMakeError(cause), refused);
        }
        handle = reinterpret_cast<qintptr>(file);
        BY_HANDLE_FILE_INFORMATION info;
        if (GetFileType(file) != FILE_TYPE_DISK
            || (GetFileInformationByHandle(file, &info)
                && (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))) {
            error = QString();
            return LockTry::CannotOpen;
        }
    }
    OVERLAPPED at = {};
    if (LockFileEx(fileHandle(handle), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at))
        return LockTry::Got;
    const DWORD cause = GetLastError();
    if (cause == ERROR_LOCK_VIOLATION || cause == ERROR_IO_PENDING)
        return LockTry::HeldByAnother;
    error = qt_error_string(int(cause));
    return cause == ERROR_NOT_SUPPORTED || cause == ERROR_INVALID_FUNCTION ? LockTry::NoLocks
                                                                           : LockTry::Passing;
}

void ReportLock::closeFile()
{
    if (handle != -1)
        CloseHandle(fileHandle(handle));
    handle = -1;
    locked = false;
}

void ReportLock::release()
{
    if (handle != -1 && locked) {
        OVERLAPPED at = {};
        UnlockFileEx(fileHandle(handle), 0, 1, 0, &at);
    }
    // The file stays: removing a file that others hold open leaves it pending deletion, and
    // their next open then fails.
    closeFile();
}
