#pragma once
// The reading of a failed try at the report's lock, apart from the calls of the system: what the
// lock's code of every system shares, and what the tests reach of it.

// What one try at the lock gave.
enum class LockTry {
    Got,
    HeldByAnother,
    Passing,    // an error that may go by (an interrupted call, a stale handle, a file pending
                // deletion or held by a scanner): tried again
    NoLocks,    // the file system takes no locks
    CannotMake, // no file stands there and none can be made
    CannotOpen, // a file stands there but cannot be opened as the lock file
};

// What stands at the lock's place after its open failed.
enum class LockStanding {
    Nothing,
    File,
    NotAFile, // a folder, a link, a FIFO, a device: never opened as the lock file
};

// The rule of every system for an open that failed: what is no file is refused at once; where
// nothing stands, only an error that means the file cannot be made there (no folder, no right, a
// read-only or full file system, too long a name) lets the report go on without the lock; a file
// that refuses this user is refused; any other error may go by.
LockTry failedLockOpen(LockStanding standing, bool cannotMake, bool refused);

// The codes of the Windows API that its reading of a failed open meets, named as there
// (ERROR_FILE_NOT_FOUND is errorFileNotFound); reportlock_win.cpp checks each against the API's.
namespace WindowsCode {
constexpr quint32 errorSuccess = 0;
constexpr quint32 errorFileNotFound = 2;
constexpr quint32 errorPathNotFound = 3;
constexpr quint32 errorAccessDenied = 5;
constexpr quint32 errorWriteProtect = 19;
constexpr quint32 errorSharingViolation = 32;
constexpr quint32 errorHandleDiskFull = 39;
constexpr quint32 errorDiskFull = 112;
constexpr quint32 errorInvalidName = 123;
constexpr quint32 errorBadPathname = 161;
constexpr quint32 errorFilenameExcedRange = 206;
constexpr quint32 errorDirectory = 267;
constexpr quint32 errorCantAccessFile = 1920;
constexpr quint32 fileAttributeDirectory = 0x10;
constexpr quint32 fileAttributeReparsePoint = 0x400;
constexpr quint32 invalidFileAttributes = 0xFFFFFFFF;
} // namespace WindowsCode

// Windows' reading of an open of the lock file that failed with openError, by what the read of
// the attributes at the place gave next: attributes, and attributesError (errorSuccess when they
// read).
LockTry failedLockOpenOnWindows(quint32 openError, quint32 attributes, quint32 attributesError);
