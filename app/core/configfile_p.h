#pragma once
// What only the configuration file's own unit and the tests look at.

#include <QString>

#include <functional>

// Called by checkConfigFile after it has looked at the file and before it opens it, with the
// file's path: a test puts another kind of file in its place there.
extern std::function<void(const QString &path)> configOpenHook;
