#include "configsave.h"

#include "appglobals.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSet>
#include <QSettings>
#include <QSysInfo>
#include <QTemporaryFile>
#include <QTextCodec>

#ifndef Q_OS_WIN
#include <cerrno>
#include <csignal>
#endif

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
    if (!lock.getLockInfo(&pid, &host, &application))
        return lockName(lockPath) + QStringLiteral(" не получена за ") + waited;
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

QString textOf(const QVariant &value)
{
    return value.type() == QVariant::StringList ? value.toStringList().join(QLatin1Char(','))
                                                : value.toString();
}

// The first key whose value windows-1251 cannot hold: among values and, for UTF-8 text, among
// what the file holds under every key that values do not write.
QString unencodableKey(QSettings &settings, const ConfigValues &values, bool utf8)
{
    QSet<QString> written;
    for (const auto &value : values) {
        written.insert(value.first);
        if (!fileCodec->canEncode(textOf(value.second)))
            return value.first;
    }
    if (utf8) {
        for (const QString &key : settings.allKeys()) {
            if (!written.contains(key) && !fileCodec->canEncode(textOf(settings.value(key))))
                return key;
        }
    }
    return QString();
}

// The settings class does not see a write that fails in the last flush of its new file (a full
// disk, a quota, a file size limit): it puts the short file in the ini's place and says that it
// was written. So room for the new file is shown first, by writing as many bytes as it can take
// into a file of no name beside the ini, which nothing sees and a killed program leaves behind
// only where the file system has no such files. The bound: a key's character takes at most six
// bytes ("%U0416"), a value's at most four ("\x1f"), and a line no more than the file's own.
QString roomCause(const QString &path, const ConfigValues &values)
{
    const QFileInfo info(path);
    qint64 bytes = 4096 + 6 * info.size();
    for (const auto &value : values)
        bytes += 6 * value.first.size() + 4 * textOf(value.second).size() + 4;
    // Beside the file that is written: through a link, its target.
    const QString target = info.canonicalFilePath();
    QTemporaryFile room((target.isEmpty() ? path : target) + QStringLiteral(".XXXXXX"));
    if (!room.open())
        return room.errorString();
    const QByteArray zeros(64 * 1024, '\0');
    for (qint64 left = bytes; left > 0;) {
        // A write cut short is followed by one that gives the cause.
        const qint64 written = room.write(zeros.constData(), qMin<qint64>(left, zeros.size()));
        if (written <= 0)
            return room.errorString();
        left -= written;
    }
    if (!room.flush())
        return room.errorString();
    room.close(); // a file system that reserves room only as the file closes says so here
    return room.error() == QFileDevice::NoError ? QString() : room.errorString();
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

    // Another copy may have written the file meanwhile, in another codec than it had.
    d->now = checkConfigFile(d->path);
    d->refusal = refusalOf(d->path, d->atStart, d->now);
    if (!d->refusal.isEmpty())
        return d->refusal;
    QSettings settings(d->path, QSettings::IniFormat);
    settings.setIniCodec(configReadCodec(d->now));
    if (settings.status() == QSettings::AccessError)
        return configNotWrittenText(d->path, configWriteFailureCause(d->path));
    settings.allKeys(); // parses every group now, in the file's own codec
    const QString unfit = unencodableKey(settings, values, d->now.utf8);
    if (!unfit.isEmpty())
        return configSessionOnlyText(d->path, ConfigKeptReason::NotEncodable, unfit);
    const QString noRoom = roomCause(d->path, values);
    if (!noRoom.isEmpty())
        return configNotWrittenText(d->path, noRoom);

    settings.setIniCodec(fileCodec);
    for (const auto &value : values)
        settings.setValue(value.first, value.second);
    // The settings class takes the same lock for its write and waits for it without end, also
    // on a lock of this very process: it is given back just before, so that the settings class
    // finds it free.
    lock.unlock();
    settings.sync();
    if (settings.status() == QSettings::AccessError)
        return configNotWrittenText(d->path, configWriteFailureCause(d->path));
    return QString();
}
