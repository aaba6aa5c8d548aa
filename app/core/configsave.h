#pragma once
// One save of the configuration file "Perimonitor.ini". The settings class writes the file
// itself, taking turns with the other copies of the program on its own lock beside the file,
// "Perimonitor.ini.lock". The save bounds the wait for that lock (the settings class would wait
// for ever), refuses a lock that could hold it for ever, and decides again what the file is once
// its turn has come. The settings class says nothing of a new file that its last write cut
// short: the save keeps the old file under a second name until it has read the new one back
// whole, and puts it back otherwise.

#include "configfile.h"
#include "settingskeys.h"

#include <QPair>
#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>

// What a save writes: "group/key" as the settings class addresses it, and the value.
using ConfigValues = QVector<QPair<QString, QVariant>>;

// How long a save waits for the lock of the file.
constexpr int configLockWaitMs = 3000;

class ConfigSave
{
public:
    // Looks at the file; atStart is what the start found of it.
    ConfigSave(const QString &path, ConfigFileState atStart);
    ~ConfigSave();

    // Why the file is not to be written at all (not windows-1251 text, not readable now, not
    // read at start), as the warning to log; empty when the save may go on.
    const QString &refusal() const;
    // The text of key in the file as it stands, read in the file's codec, for what a save has to
    // decide before its turn (the file of a refused save reads as the defaults).
    QString fileText(SettingKey key);
    // Writes values over the file as it then stands, keeping every other key. Returns the
    // warning to log when the file was not written (refused, its lock not had, a value that
    // windows-1251 cannot hold, the old file not kept, a new file that came out cut short, a
    // failed write); the file then stays as it was.
    QString write(const ConfigValues &values);

private:
    struct Private;
    const std::unique_ptr<Private> d;
};
