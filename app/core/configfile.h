#pragma once
// The configuration file "Perimonitor.ini" as a file on disk: whether it may be read and written
// as settings, and the log texts of the configuration, all kept here.

#include "settingskeys.h"

#include <QPair>
#include <QString>
#include <QVector>

#include <memory>

class QSettings;
class QTextCodec;

enum class ConfigFileState {
    Missing,    // no file (a dangling link too): the defaults, and a save makes it
    Readable,   // read as settings and written back
    Unreadable, // there, but it cannot be opened for reading (a folder, no right to read, not a
                // regular file such as a FIFO or a device): never written over in that run
    NotText     // not windows-1251 text (a UTF-16 byte-order mark, NUL bytes): never read or written
};

struct ConfigFileCheck
{
    ConfigFileState state = ConfigFileState::Missing;
    QString cause; // why it is Unreadable
    // Readable, and UTF-8 text: it begins with the UTF-8 byte-order mark, or it is valid UTF-8,
    // holds a byte above 127 and reads as characters that windows-1251 holds all of (windows-1251
    // text that happens to be valid UTF-8 reads as others: "Ві" as "³").
    bool utf8 = false;
};

// Follows links; opens nothing that could block (a FIFO waits for a writer).
ConfigFileCheck checkConfigFile(const QString &path);

// Why a save leaves the file as it stands; the values then last for the session.
enum class ConfigKeptReason {
    NotText,       // not windows-1251 text
    UnreadAtStart, // it could not be read at start, so it holds what the session never saw
    NotEncodable   // a value that windows-1251 cannot hold
};

// The codec the file is read in: UTF-8 for UTF-8 text, else windows-1251 (fileCodec).
QTextCodec *configReadCodec(const ConfigFileCheck &file);

// How long a save waits for the lock of the file, "Perimonitor.ini.lock" beside it, that every
// copy of the program takes to write the file.
constexpr int configLockWaitMs = 3000;

// One save of the file. The settings class writes a private copy of it, so that it never waits
// on the file's lock itself (it would, for ever); the new bytes are put in the file's place in
// one rename while this save holds the lock. Nothing is written before commit().
class ConfigSave
{
public:
    // Looks at the file; atStart is what the start found of it.
    ConfigSave(const QString &path, ConfigFileState atStart);
    ~ConfigSave();

    // Why the file is not to be written at all (not windows-1251 text, not readable now, not
    // read at start), as the warning to log; empty when the save may go on.
    const QString &refusal() const;
    // The text of key in the file as it stands, read in the file's codec; for what a save has
    // to decide before it takes the lock.
    QString fileText(SettingKey key);
    // Takes the lock, waiting at most configLockWaitMs; a lock that is not a regular file is
    // refused without being opened. Then reads the file as it now stands into the settings to
    // write. Returns the warning to log when the lock cannot be had or the file cannot be read;
    // the save then ends there and the file stays as it was.
    QString lock();
    // After lock(): the settings, read in the file's codec and written in windows-1251.
    QSettings &settings();
    // After lock(): the first key whose value windows-1251 cannot hold, among texts (what the
    // save writes) and, for UTF-8 text, what the file holds under every other key; empty when
    // every value fits.
    QString unencodableKey(const QVector<QPair<SettingKey, QString>> &texts);
    // Puts the settings as written in the file's place and gives the lock back. Returns the
    // warning to log when they could not be written; the file then stays as it was.
    QString commit();

private:
    struct Private;
    const std::unique_ptr<Private> d;
};

// Why a save of the file that the settings class could not write failed, as far as the file
// shows it; a cause that cannot be told says so.
QString configWriteFailureCause(const QString &path);

// The warnings of the configuration, for the log.
QString configUnreadableText(const QString &path, const QString &cause);
QString configNotTextText(const QString &path);
QString configNotWrittenText(const QString &path, const QString &cause);
// key: the key whose value cannot be written, for NotEncodable.
QString configSessionOnlyText(const QString &path, ConfigKeptReason reason, const QString &key = QString());
QString passwordNotReadText(const QString &error);
QString passwordNotMovedText(const QString &odbc, const QString &user, const QString &error);
// The plain password of an older file, read for odbc and user, dropped from the file since another
// pair was chosen and the store could not take it; notMoved is the warning of the failed move.
QString passwordDroppedText(const QString &odbc, const QString &user, const QString &notMoved);
QString passwordSessionOnlyText(const QString &error);
