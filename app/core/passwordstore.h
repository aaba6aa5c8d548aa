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
    Unavailable // no store could be reached, it refused, or it did not answer in time
};

constexpr const char *passwordStoreService = "Perimonitor";
constexpr const char *databasePasswordKey = "database/password";
constexpr int passwordStoreTimeoutMs = 5000;

// Reads the password stored under key; password is left alone unless the result is Ok.
PasswordStoreStatus readStoredPassword(QString &password, QString *errorText = nullptr,
                                       const QString &key = QString::fromLatin1(databasePasswordKey),
                                       int timeoutMs = passwordStoreTimeoutMs);

// Stores password under key; an empty password removes the entry (a missing entry is fine).
PasswordStoreStatus storePassword(const QString &password, QString *errorText = nullptr,
                                  const QString &key = QString::fromLatin1(databasePasswordKey),
                                  int timeoutMs = passwordStoreTimeoutMs);
