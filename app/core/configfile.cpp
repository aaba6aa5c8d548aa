#include "configfile.h"
#include "configfile_p.h"

#include "appglobals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>

#ifndef Q_OS_WIN
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

std::function<void(const QString &path)> configOpenHook;

namespace {

QString fileName(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

const QByteArray utf8Mark("\xEF\xBB\xBF", 3);

struct TextKind
{
    bool foreign = false; // not windows-1251 text
    bool utf8 = false;    // UTF-8 text
};

// A text editor's "Unicode" save begins with a UTF-16 byte-order mark; UTF-16 and UTF-32 text
// without one holds NUL bytes, which windows-1251 text never does. Its "UTF-8" save begins with
// the UTF-8 mark or, without it, is valid UTF-8 with bytes above 127. Windows-1251 text can be
// valid UTF-8 too (a capital В to Я before one of the signs and letters at 0x80 to 0xBF, such as
// "Ві", reads as "³"), but then it almost never reads as characters that windows-1251 holds,
// while an editor's UTF-8 save of text this program can keep always does. Any other file is
// read as windows-1251, which keeps every byte.
TextKind kindOfText(QFile &file)
{
    TextKind kind;
    const QByteArray head = file.peek(3);
    if (head.startsWith(QByteArray("\xFF\xFE", 2)) || head.startsWith(QByteArray("\xFE\xFF", 2))) {
        kind.foreign = true;
        return kind;
    }
    QTextCodec::ConverterState state;
    QTextCodec *const utf8 = QTextCodec::codecForName("UTF-8");
    bool above127 = false;
    bool heldByCp1251 = true;
    // In pieces, so that a long file is never held whole; the decoder's state carries a
    // character cut between two pieces.
    while (!file.atEnd()) {
        const QByteArray piece = file.read(64 * 1024);
        if (piece.isEmpty())
            break;
        if (piece.contains('\0')) {
            kind.foreign = true;
            return kind;
        }
        for (int i = 0; !above127 && i < piece.size(); ++i)
            above127 = uchar(piece.at(i)) > 127;
        if (state.invalidChars == 0 && heldByCp1251)
            heldByCp1251 = fileCodec->canEncode(utf8->toUnicode(piece.constData(), piece.size(), &state));
    }
    kind.utf8 = head == utf8Mark
                || (above127 && heldByCp1251 && state.invalidChars == 0 && state.remainingChars == 0);
    return kind;
}

QString notRegularCause(const QString &what)
{
    return QStringLiteral("это не обычный файл")
           + (what.isEmpty() ? QString() : QStringLiteral(" (") + what + ')');
}

#ifndef Q_OS_WIN
QString kindOf(mode_t mode)
{
    if (S_ISFIFO(mode))
        return QStringLiteral("именованный канал");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("устройство");
    if (S_ISSOCK(mode))
        return QStringLiteral("сокет");
    return QString();
}
#endif

} // namespace

QString openRegularFile(QFile &file, const QString &path)
{
#ifndef Q_OS_WIN
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const QString cause = notRegularCause(kindOf(st.st_mode));
        ::close(fd);
        return cause;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return file.errorString();
    }
#else
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
#endif
    return QString();
}

ConfigFileCheck checkConfigFile(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return {ConfigFileState::Unreadable, QStringLiteral("на месте файла папка")};
    if (!info.exists())
        return {ConfigFileState::Missing, QString()};
    if (!info.isFile()) {
#ifndef Q_OS_WIN
        struct stat st;
        if (::stat(QFile::encodeName(path).constData(), &st) == 0)
            return {ConfigFileState::Unreadable, notRegularCause(kindOf(st.st_mode))};
#endif
        return {ConfigFileState::Unreadable, notRegularCause(QString())};
    }
    if (configOpenHook)
        configOpenHook(path);
    QFile file;
    const QString cause = openRegularFile(file, path);
    if (!cause.isEmpty())
        return {ConfigFileState::Unreadable, cause};
    const TextKind kind = kindOfText(file);
    if (kind.foreign)
        return {ConfigFileState::NotText, QString()};
    return {ConfigFileState::Readable, QString(), kind.utf8};
}

QString notRegularFileCause(const QString &path)
{
#ifndef Q_OS_WIN
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || S_ISREG(st.st_mode))
        return QString();
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("на месте файла папка");
    if (S_ISLNK(st.st_mode))
        return notRegularCause(QStringLiteral("символьная ссылка"));
    return notRegularCause(kindOf(st.st_mode));
#else
    const QFileInfo info(path);
    if (info.isDir())
        return QStringLiteral("на месте файла папка");
    if (info.isSymLink() || (info.exists() && !info.isFile()))
        return notRegularCause(QString());
    return QString();
#endif
}

QTextCodec *configReadCodec(const ConfigFileCheck &file)
{
    return file.utf8 ? QTextCodec::codecForName("UTF-8") : fileCodec;
}

QString configWriteFailureCause(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return QStringLiteral("на месте файла папка");
    // The probe the settings class makes before it writes; a file it creates is removed again.
    QFile file(path);
    const bool existed = info.exists();
    if (!file.open(existed ? QIODevice::ReadWrite : QIODevice::WriteOnly))
        return file.errorString();
    file.close();
    if (!existed)
        file.remove();
    // A save also makes the file's lock and its new copy beside the file.
    const QFileInfo folder(info.absolutePath());
    if (!folder.isWritable())
        return QStringLiteral("нет права на запись в папку ") + fileName(folder.filePath());
    return QStringLiteral("неизвестная ошибка");
}

QString configUnreadableText(const QString &path, const QString &cause)
{
    return QStringLiteral("Файл настроек не прочитан: ") + fileName(path) + QStringLiteral(": ") + cause
           + QStringLiteral("; используются настройки по умолчанию.");
}

QString configNotTextText(const QString &path)
{
    return QStringLiteral("Файл настроек не прочитан: ") + fileName(path)
           + QStringLiteral(
               ": это не текст в кодировке windows-1251 (UTF-16 или нулевые байты); используются "
               "настройки по умолчанию, файл не будет перезаписан.");
}

QString configNotWrittenText(const QString &path, const QString &cause)
{
    return QStringLiteral("Файл настроек не записан: ") + fileName(path) + QStringLiteral(": ") + cause;
}

QString configSessionOnlyText(const QString &path, ConfigKeptReason reason, const QString &key)
{
    QString cause;
    switch (reason) {
    case ConfigKeptReason::NotText:
        cause = QStringLiteral("это не текст в кодировке windows-1251");
        break;
    case ConfigKeptReason::UnreadAtStart:
        cause = QStringLiteral("при запуске он не был прочитан");
        break;
    case ConfigKeptReason::NotEncodable:
        cause = QStringLiteral("значение ключа ") + key
                + QStringLiteral(" не записывается в кодировке windows-1251");
        break;
    }
    return QStringLiteral("Файл настроек не перезаписан: ") + fileName(path) + QStringLiteral(": ") + cause
           + QStringLiteral("; настройки сохранены только на время сеанса.");
}

QString passwordNotReadText(const QString &error)
{
    return QStringLiteral("Хранилище паролей недоступно, пароль базы данных не прочитан: ") + error;
}

namespace {

QString pairName(const QString &odbc, const QString &user)
{
    return QStringLiteral("источник данных «") + odbc + QStringLiteral("», пользователь «") + user
           + QStringLiteral("»");
}

} // namespace

QString passwordNotMovedText(const QString &odbc, const QString &user, const QString &error)
{
    return QStringLiteral("Хранилище паролей недоступно, пароль базы данных (") + pairName(odbc, user)
           + QStringLiteral(") не перенесён из файла настроек: ") + error;
}

QString passwordDroppedText(const QString &odbc, const QString &user, const QString &notMoved)
{
    return notMoved + QStringLiteral("; выбраны другие источник данных или пользователь, пароль (")
           + pairName(odbc, user) + QStringLiteral(") удалён из файла настроек.");
}

QString passwordSessionOnlyText(const QString &error)
{
    return QStringLiteral(
               "Хранилище паролей недоступно, пароль базы данных сохранён только на время сеанса: ")
           + error;
}
