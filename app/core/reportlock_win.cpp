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

} // namespace

// The reading of a failed open (reportlock.cpp) is built on every system, with codes of its own:
// they are the API's.
static_assert(WindowsCode::errorSuccess == DWORD(ERROR_SUCCESS), "");
static_assert(WindowsCode::errorFileNotFound == DWORD(ERROR_FILE_NOT_FOUND), "");
static_assert(WindowsCode::errorPathNotFound == DWORD(ERROR_PATH_NOT_FOUND), "");
static_assert(WindowsCode::errorAccessDenied == DWORD(ERROR_ACCESS_DENIED), "");
static_assert(WindowsCode::errorWriteProtect == DWORD(ERROR_WRITE_PROTECT), "");
static_assert(WindowsCode::errorSharingViolation == DWORD(ERROR_SHARING_VIOLATION), "");
static_assert(WindowsCode::errorHandleDiskFull == DWORD(ERROR_HANDLE_DISK_FULL), "");
static_assert(WindowsCode::errorDiskFull == DWORD(ERROR_DISK_FULL), "");
static_assert(WindowsCode::errorInvalidName == DWORD(ERROR_INVALID_NAME), "");
static_assert(WindowsCode::errorBadPathname == DWORD(ERROR_BAD_PATHNAME), "");
static_assert(WindowsCode::errorFilenameExcedRange == DWORD(ERROR_FILENAME_EXCED_RANGE), "");
static_assert(WindowsCode::errorDirectory == DWORD(ERROR_DIRECTORY), "");
static_assert(WindowsCode::errorCantAccessFile == DWORD(ERROR_CANT_ACCESS_FILE), "");
static_assert(WindowsCode::fileAttributeDirectory == DWORD(FILE_ATTRIBUTE_DIRECTORY), "");
static_assert(WindowsCode::fileAttributeReparsePoint == DWORD(FILE_ATTRIBUTE_REPARSE_POINT), "");
static_assert(WindowsCode::invalidFileAttributes == DWORD(INVALID_FILE_ATTRIBUTES), "");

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
            const DWORD attributes = GetFileAttributesW(name);
            const DWORD unread = attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_SUCCESS;
            return failedLockOpenOnWindows(cause, attributes, unread);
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
