#include "configfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString fileName(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// A text editor's "Unicode" save begins with a UTF-16 byte-order mark; UTF-16 and UTF-32 text
// without one holds NUL bytes, which windows-1251 text never does.
bool holdsForeignText(QFile &file)
{
    const QByteArray head = file.peek(2);
    if (head == QByteArray("\xFF\xFE", 2) || head == QByteArray("\xFE\xFF", 2))
        return true;
    // In pieces, so that a device that never ends (a link to /dev/zero) is refused at once.
    while (!file.atEnd()) {
        const QByteArray piece = file.read(64 * 1024);
        if (piece.isEmpty())
            break;
        if (piece.contains('\0'))
            return true;
    }
    return false;
}

} // namespace

ConfigFileCheck checkConfigFile(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return {ConfigFileState::Unreadable, QStringLiteral("на месте файла папка")};
    if (!info.exists())
        return {ConfigFileState::Missing, QString()};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {ConfigFileState::Unreadable, file.errorString()};
    if (holdsForeignText(file))
        return {ConfigFileState::NotText, QString()};
    return {ConfigFileState::Readable, QString()};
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
    // The settings class also makes its lock file and its new copy beside the file.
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

QString configSessionOnlyText(const QString &path)
{
    return QStringLiteral("Файл настроек не перезаписан: ") + fileName(path)
           + QStringLiteral(": это не текст в кодировке windows-1251; настройки сохранены только на время "
                            "сеанса.");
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
