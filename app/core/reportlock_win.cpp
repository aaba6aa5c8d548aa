// The writers' lock on Windows: LockFileEx on the lock file, opened without following a
// reparse point at its place.
#include "reportlock.h"

#include "winapi.h"

namespace {

HANDLE fileHandle(qintptr handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

bool stands(const wchar_t *name)
{
    return GetFileAttributesW(name) != INVALID_FILE_ATTRIBUTES;
}

} // namespace

ReportLock::Try ReportLock::tryTake()
{
    if (handle == -1) {
        const auto name = reinterpret_cast<const wchar_t *>(path.utf16());
        const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
        const DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
        HANDLE file = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_ALWAYS, flags,
                                  nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED)
            file = CreateFileW(name, GENERIC_READ, share, nullptr, OPEN_EXISTING, flags, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD cause = GetLastError();
            error = qt_error_string(int(cause));
            // A file pending deletion, or one a scanner holds, goes by.
            if (stands(name))
                return cause == ERROR_CANT_ACCESS_FILE ? CannotOpen : Passing;
            return cause == ERROR_SHARING_VIOLATION || cause == ERROR_LOCK_VIOLATION ? Passing : CannotMake;
        }
        handle = reinterpret_cast<qintptr>(file);
        BY_HANDLE_FILE_INFORMATION info;
        if (GetFileInformationByHandle(file, &info)
            && (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
            error = QString();
            return CannotOpen;
        }
    }
    OVERLAPPED at = {};
    if (LockFileEx(fileHandle(handle), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at))
        return Got;
    const DWORD cause = GetLastError();
    if (cause == ERROR_LOCK_VIOLATION || cause == ERROR_IO_PENDING)
        return HeldByAnother;
    error = qt_error_string(int(cause));
    return cause == ERROR_NOT_SUPPORTED || cause == ERROR_INVALID_FUNCTION ? NoLocks : Passing;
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
