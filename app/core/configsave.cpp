#include "configsave.h"
#include "configsave_p.h"

#include "appglobals.h"
#include "configkeep.h"
#include "fileidentity.h"
#include "reportfiles.h"
#include "filereplace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QSysInfo>
#include <QTemporaryFile>
#include <QTextCodec>

#include <algorithm>

#ifndef Q_OS_WIN
#include <cerrno>
#include <csignal>
#endif

std::function<void(ConfigSaveStep step, const QString &written)> configSaveHook;

namespace {

QString lockName(const QString &lockPath)
{
    return QStringLiteral("блокировка ") + QDir::toNativeSeparators(lockPath);
}

// The lock class opens what stands at the lock's name to read who holds it, and to remove a
// stale lock it takes NAME.rmlock as a lock of its own, and that one's .rmlock in turn. Each of
// those names that it can open is looked at first, without being opened: one that is no regular
// file (a FIFO there waits for a writer for ever) refuses the save.
QString lockChainCause(const QString &lockPath)
{
    for (QString name = lockPath;; name += QStringLiteral(".rmlock")) {
        const QString cause = notRegularFileCause(name);
        if (!cause.isEmpty())
            return lockName(name) + QStringLiteral(": ") + cause;
        if (!QFileInfo::exists(name))
            return QString(); // the lock class goes no deeper than a name where nothing stands
    }
}

// Why a lock that exists could not be had within the wait.
QString heldLockCause(const QLockFile &lock, const QString &lockPath)
{
    const QString waited = QString::number(configLockWaitMs / 1000) + QStringLiteral(" с");
    qint64 pid = 0;
    QString host, application;
    if (!lock.getLockInfo(&pid, &host, &application)) {
        // A holder killed between making the lock and writing its id into it leaves it empty; the
        // lock class takes such a lock as stale only once it has stood for its stale time.
        const QFileInfo standing(lockPath);
        const bool empty = standing.exists() && standing.size() == 0;
        return lockName(lockPath) + QStringLiteral(" не получена за ") + waited
               + (empty ? QStringLiteral(": в ней не назван владелец; она считается устаревшей через ")
                              + QString::number(lock.staleLockTime() / 1000)
                              + QStringLiteral(" с после своего времени")
                        : QString());
    }
    const bool here = host.isEmpty() || host == QSysInfo::machineHostName();
#ifndef Q_OS_WIN
    // Left by a process that has ended, and not removable (a folder the user may not write).
    if (here && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
        return lockName(lockPath) + QStringLiteral(" осталась от завершённого процесса ")
               + QString::number(pid) + QStringLiteral(" и не может быть удалена");
#endif
    return lockName(lockPath) + QStringLiteral(" занята процессом ") + QString::number(pid)
           + (here ? QString() : QStringLiteral(" на компьютере ") + host) + QStringLiteral(" дольше ")
           + waited;
}

// Takes lock within configLockWaitMs; the cause of the failure otherwise.
QString takeLock(QLockFile &lock, const QString &path, const QString &lockPath)
{
    const QString chain = lockChainCause(lockPath);
    if (!chain.isEmpty())
        return chain;
    if (lock.tryLock(configLockWaitMs))
        return QString();
    switch (lock.error()) {
    case QLockFile::PermissionError:
        // It cannot be made for the reason the file cannot be written.
        return configWriteFailureCause(path);
    case QLockFile::LockFailedError:
        return heldLockCause(lock, lockPath);
    default:
        return lockName(lockPath) + QStringLiteral(" не создана: неизвестная ошибка");
    }
}

QString refusalOf(const QString &path, ConfigFileState atStart, const ConfigFileCheck &now)
{
    // A file not read at start holds what the session never saw.
    if (atStart == ConfigFileState::NotText || now.state == ConfigFileState::NotText)
        return configSessionOnlyText(path, ConfigKeptReason::NotText);
    if (now.state == ConfigFileState::Unreadable)
        return configNotWrittenText(path, now.cause);
    if (atStart == ConfigFileState::Unreadable)
        return configSessionOnlyText(path, ConfigKeptReason::UnreadAtStart);
    return QString();
}

// Whether windows-1251 holds text as it is: a lone surrogate passes the codec's own check but
// does not come back.
bool heldByFileCodec(const QString &text)
{
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (text.at(i).isSurrogate())
            return false;
    }
    return fileCodec->canEncode(text);
}

// Whether a value is written in the file's codec: texts are, while the settings class writes
// every other type (a byte array, a rectangle) as escaped ASCII.
bool heldAsWritten(const QVariant &value)
{
    if (value.type() == QVariant::StringList) {
        const QStringList texts = value.toStringList();
        return std::all_of(texts.cbegin(), texts.cend(), heldByFileCodec);
    }
    return value.type() != QVariant::String || heldByFileCodec(value.toString());
}

// The first key of the new file whose value windows-1251 cannot hold: among values, then among
// what the file holds under every other key, whatever the file's kind (the settings class's
// escapes put any character into a windows-1251 file).
QString unencodableKey(QSettings &settings, const ConfigValues &values)
{
    QSet<QString> written;
    for (const auto &value : values) {
        written.insert(value.first);
        if (!heldAsWritten(value.second))
            return value.first;
    }
    for (const QString &key : settings.allKeys()) {
        if (!written.contains(key) && !heldAsWritten(settings.value(key)))
            return key;
    }
    return QString();
}

// The file that a save writes: through links, their last target, as the settings class finds it.
QString writtenFile(const QString &path)
{
    QFileInfo file(path);
    for (int depth = 0; depth < 128 && file.isSymLink(); ++depth)
        file.setFile(file.symLinkTarget());
    return file.isSymLink() ? path : file.filePath();
}

// A file's lines as they stand on disk, read apart from the settings class (which hands back
// what it read of a path before without reading it again).
struct FileLines
{
    bool read = false;  // a regular file that could be read
    bool ended = false; // empty, or its last line is ended
    int keys = 0;       // lines that hold a key
    qint64 size = 0;
    FileIdentity identity;
};

FileLines linesOf(const QString &path)
{
    FileLines lines;
    QFile file;
    if (!openRegularFile(file, path).isEmpty())
        return lines;
    lines.identity = openFileIdentity(file.handle());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return lines;
    lines.read = true;
    lines.size = bytes.size();
    lines.ended = bytes.isEmpty() || bytes.endsWith('\n');
    // The settings class writes a key as "key=value" on a line of its own, with a group's
    // "[name]" before its keys; a hand-written file may hold comments and other lines too.
    for (const QByteArray &line : bytes.split('\n')) {
        if (line.contains('=') && !line.startsWith('[') && !line.startsWith(';'))
            ++lines.keys;
    }
    return lines;
}

// Whether a file holds a save's whole new file, of at least keys keys. A new file cut short by
// a full disk or a file size limit lacks its last line's end or whole lines.
bool wholeFile(const FileLines &lines, int keys)
{
    return lines.read && lines.ended && lines.keys >= keys;
}

// The second name under which a save keeps the old file until the new one is shown whole: the
// file's name, this machine and the process, "<file>.<machine>-<pid>.kept", in its folder.
QString keptPrefix(const QString &fileName)
{
    return fileName + QLatin1Char('.') + ReportFiles::thisMachine() + QLatin1Char('-');
}

QString keptName(const QString &written, qint64 pid)
{
    return keptPrefix(written) + QString::number(pid) + QStringLiteral(".kept");
}

// Keeps the file written under a second name: a hard link, which needs no room for the data,
// or where the file system has no such links a copy, every write checked.
QString keepOldFile(const QString &written, const QString &kept)
{
    const QString linkCause = linkSecondName(written, kept);
    if (linkCause.isEmpty())
        return QString();
    QFile old;
    const QString cause = openRegularFile(old, written);
    if (!cause.isEmpty())
        return cause;
    const QByteArray bytes = old.readAll();
    if (old.error() != QFileDevice::NoError)
        return old.errorString();
    QFile copy(kept);
    if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return copy.errorString();
    // The old file's permissions (never more than them), so that put back it is as it was.
    copy.setPermissions(QFileInfo(written).permissions());
    if (copy.write(bytes) != bytes.size() || !copy.flush()) {
        const QString failed = copy.errorString();
        copy.close();
        copy.remove();
        return failed;
    }
    copy.close();
    if (copy.error() != QFileDevice::NoError) {
        const QString failed = copy.errorString();
        copy.remove();
        return failed;
    }
    return QString();
}

// A save killed before it showed its new file whole leaves the old file under its second name.
// Once that save's process has ended (or it is this one's, whose saves run one at a time), the
// second name is dropped when the file that stands is whole, and the old file is put back when
// the file is cut short. Only names of this machine are known: another's process cannot be
// asked whether it still saves.
void putRightKilledSaves(const QString &written)
{
    const QFileInfo info(written);
    const QString prefix = keptPrefix(info.fileName());
    static const QRegularExpression pidPart(QStringLiteral("^([1-9][0-9]{0,17})\\.kept$"));
    const QDir folder = info.dir();
    const qint64 self = QCoreApplication::applicationPid();
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort)) {
        if (!name.startsWith(prefix))
            continue;
        const QRegularExpressionMatch match = pidPart.match(name.mid(prefix.size()));
        const qint64 pid = match.hasMatch() ? match.captured(1).toLongLong() : 0;
        if (pid == 0 || (pid != self && !processHasEnded(pid)))
            continue;
        const QString kept = folder.filePath(name);
        if (!regularFileAt(kept).valid)
            continue; // never a link or anything but a file this program made
        const FileLines old = linesOf(kept);
        if (!old.read)
            continue;
        if (!QFileInfo::exists(written)) {
            QFile::remove(kept); // the file was removed since: the old one is not wanted
            continue;
        }
        const FileLines now = linesOf(written);
        if (!now.read)
            continue; // another kind of file stands there now, which the save refuses
        // A save never drops a key: a whole new file holds every key of the old one.
        if (now.identity == old.identity || wholeFile(now, old.keys))
            QFile::remove(kept);
        else
            replaceFile(kept, written);
    }
}

// Why a file of bytes cannot be written beside written: the system's cause (a full disk, a
// quota, a file size limit), shown by taking that room in a file of no name there; empty when
// the room was had, or when no such file can be made (which the folder's own cause tells).
QString roomCause(const QString &written, qint64 bytes)
{
    QTemporaryFile room(written + QStringLiteral(".XXXXXX"));
    return room.open() ? takeRoom(room, bytes) : QString();
}

void reachStep(ConfigSaveStep step, const QString &written)
{
    if (configSaveHook)
        configSaveHook(step, written);
}

} // namespace

struct ConfigSave::Private
{
    QString path;
    ConfigFileState atStart = ConfigFileState::Missing;
    ConfigFileCheck now;
    QString refusal;
    std::unique_ptr<QSettings> current; // the file as it stands, for fileText
};

ConfigSave::ConfigSave(const QString &path, ConfigFileState atStart) : d(new Private)
{
    d->path = path;
    d->atStart = atStart;
    d->now = checkConfigFile(path);
    d->refusal = refusalOf(path, atStart, d->now);
}

ConfigSave::~ConfigSave() = default;

const QString &ConfigSave::refusal() const
{
    return d->refusal;
}

QString ConfigSave::fileText(SettingKey key)
{
    if (!d->current) {
        // A settings object without a file reads every key as its default.
        const bool readable = d->refusal.isEmpty() && d->now.state == ConfigFileState::Readable;
        d->current.reset(new QSettings(readable ? d->path : QString(), QSettings::IniFormat));
        d->current->setIniCodec(configReadCodec(d->now));
    }
    return readSettingText(*d->current, key);
}

QString ConfigSave::write(const ConfigValues &values)
{
    if (!d->refusal.isEmpty())
        return d->refusal;
    // Settings objects of one file share what they read of it.
    d->current.reset();
    const QString lockPath = d->path + QStringLiteral(".lock");
    QLockFile lock(lockPath);
    const QString lockFailure = takeLock(lock, d->path, lockPath);
    if (!lockFailure.isEmpty())
        return configNotWrittenText(d->path, lockFailure);

    const QString written = writtenFile(d->path);
    putRightKilledSaves(written);
    // Another copy may have written the file meanwhile, in another codec than it had.
    d->now = checkConfigFile(d->path);
    d->refusal = refusalOf(d->path, d->atStart, d->now);
    if (!d->refusal.isEmpty())
        return d->refusal;
    reachStep(ConfigSaveStep::Looked, written);
    QSettings settings(d->path, QSettings::IniFormat);
    settings.setIniCodec(configReadCodec(d->now));
    if (settings.status() == QSettings::AccessError)
        return configNotWrittenText(d->path, configWriteFailureCause(d->path));
    settings.allKeys(); // parses every group now, in the file's own codec
    const QString unfit = unencodableKey(settings, values);
    if (!unfit.isEmpty())
        return configSessionOnlyText(d->path, ConfigKeptReason::NotEncodable, unfit);

    // The settings class puts its new file in place even when its last write failed (a full
    // disk, a quota, a file size limit): the old file is kept under a second name until the new
    // one is read back whole. Nothing is set before, so that no early return leaves a value for
    // the settings object to write as it ends.
    const QString kept = keptName(written, QCoreApplication::applicationPid());
    const bool hadFile = regularFileAt(written).valid;
    const qint64 oldSize = hadFile ? QFileInfo(written).size() : 0;
    if (hadFile) {
        const QString notKept = keepOldFile(written, kept);
        if (!notKept.isEmpty())
            return configNotWrittenText(d->path, notKept);
    }
    settings.setIniCodec(fileCodec);
    for (const auto &value : values)
        settings.setValue(value.first, value.second);
    const int keys = settings.allKeys().size();
    reachStep(ConfigSaveStep::Writing, written);
    // The settings class takes the same lock for its write and waits for it without end, also
    // on a lock of this very process: it is given back just before, so that the settings class
    // finds it free.
    lock.unlock();
    settings.sync();
    reachStep(ConfigSaveStep::Written, written);

    const FileLines lines = linesOf(written);
    const bool failed = settings.status() == QSettings::AccessError;
    if (!failed && wholeFile(lines, keys)) {
        if (hadFile)
            QFile::remove(kept);
        return QString();
    }
    // The new file needs at least the old file's length or what was written, and one write
    // buffer more: a write that failed for want of room fails so again (the lock file's room is
    // free by now).
    QString cause = roomCause(written, qMax(lines.size, oldSize) + 16 * 1024);
    if (cause.isEmpty())
        cause = failed ? configWriteFailureCause(d->path) : QStringLiteral("новый файл записан не полностью");
    // Not written whole: the old file goes back, in the lock's turn where it can be had, so that
    // a whole file another copy has written since stays.
    reachStep(ConfigSaveStep::Cut, written);
    QLockFile again(lockPath);
    takeLock(again, d->path, lockPath);
    const FileLines now = linesOf(written);
    const FileIdentity old = regularFileAt(kept);
    if (hadFile && (now.identity == old || (wholeFile(now, keys) && now.identity.valid)))
        QFile::remove(kept); // the old file still stands, or another copy's whole file
    else if (hadFile)
        replaceFile(kept, written);
    else if (now.identity == lines.identity && !wholeFile(now, keys))
        QFile::remove(written); // there was none: the cut new file goes
    // What stands now, looked at after the steps: a rename or a removal may fail too.
    const FileLines after = linesOf(written);
    if (after.identity == lines.identity && !wholeFile(after, keys) && after.identity != old)
        cause += QStringLiteral("; на месте файла остался неполный новый файл")
                 + (hadFile ? QStringLiteral(", прежний сохранён как ") + QDir::toNativeSeparators(kept)
                            : QString());
    return configNotWrittenText(d->path, cause);
}
