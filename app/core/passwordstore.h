#pragma once
// The database password in the platform's credential store (Secret Service, Windows
// Credential Manager, Keychain) through QtKeychain. Synchronous: each call waits for its job
// in a local event loop that takes no user input, at most timeoutMs. Never falls back to
// plain storage. GUI thread (or any thread with a QCoreApplication and an event loop).
//
// Tests that write the store share one login keyring: they run under the ctest resource
// lock "keychain".

#include <QString>

enum class PasswordStoreStatus {
    Ok,         // done (read: a password was found)
    NotFound,   // read: no password is stored under the key
    Unavailable // no store could be reached, it refused, it did not answer in time, or the
                // program's end cut the wait short
};

constexpr const char *passwordStoreService = "Perimonitor";
// A call that names no time (timeoutMs -1) waits 5000 ms for its job: an unlock prompt that
// takes longer counts as no answer.

// The key of the database password for one data source and user: "database/password/", the
// data source, "/" and the user, each percent-encoded (every byte of its UTF-8 form other than
// ASCII letters, digits and "-._~"), so that no two pairs share a key whatever they hold.
// Program directories that name the same data source and user share the password.
QString databasePasswordKey(const QString &source, const QString &user);

// Reads the password stored under key; password is left alone unless the result is Ok.
PasswordStoreStatus readStoredPassword(const QString &key, QString &password, QString *errorText = nullptr,
                                       int timeoutMs = -1);

// Stores password under key; an empty password removes the entry (a missing entry is fine).
PasswordStoreStatus storePassword(const QString &key, const QString &password, QString *errorText = nullptr,
                                  int timeoutMs = -1);
