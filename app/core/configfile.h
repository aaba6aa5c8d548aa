#pragma once
// The configuration file "Perimonitor.ini" as a file on disk: whether it may be read and written
// as settings, and the log texts of the configuration, all kept here.

#include <QString>

class QFile;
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

// Opens path for reading without waiting for anything: a FIFO or a device put in the file's
// place since it was looked at is refused, not opened. Returns the cause when it is not opened.
QString openRegularFile(QFile &file, const QString &path);

// What stands at path when it is not a regular file, looked at without following a link and
// without opening it, as the cause to say; empty for a regular file or nothing.
QString notRegularFileCause(const QString &path);

// Why a save leaves the file as it stands; the values then last for the session.
enum class ConfigKeptReason {
    NotText,       // not windows-1251 text
    UnreadAtStart, // it could not be read at start, so it holds what the session never saw
    NotEncodable   // a value that windows-1251 cannot hold
};

// The codec the file is read in: UTF-8 for UTF-8 text, else windows-1251 (fileCodec).
QTextCodec *configReadCodec(const ConfigFileCheck &file);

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
