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
