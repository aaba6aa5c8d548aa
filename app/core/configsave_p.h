#pragma once
// What only the save of the configuration file and the tests look at.

#include <QString>

#include <functional>

// The moments of a save at which a test may change the world (the file, the disk's room).
enum class ConfigSaveStep {
    Looked,  // the file looked at again in the lock's turn, before the settings class reads it
    Writing, // just before the settings class writes the file
    Written, // the settings class has written, before the new file is read back
    Cut      // the new file read back not whole, before the save puts the old one back
};

// Called at each step with the path of the file the save writes (a link's target).
extern std::function<void(ConfigSaveStep step, const QString &written)> configSaveHook;
