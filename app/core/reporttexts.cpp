/*
 * Builds the log lines for a report that was not written, or not in full. Each line joins fixed
 * text, file paths turned to native separators, and a cause. causeText puts a fixed unknown-error
 * text in place of an empty cause.
 */
#include "reporttexts.h"

#include <QDir>

namespace {

QString causeText(const QString &cause)
{
    // isEmpty holds for a null string too, so a null cause also gets the fixed text.
    return cause.isEmpty() ? QStringLiteral("неизвестная ошибка") : cause;
}

} // namespace

QString reportNotWrittenText(const QString &file, const QString &cause)
{
    // toNativeSeparators turns '/' into '\' on Windows and leaves the path as it is elsewhere.
    return QStringLiteral("Отчёт HTML не записан: ") + QDir::toNativeSeparators(file) + QStringLiteral(": ")
           + causeText(cause);
}

QString reportWithoutNameText()
{
    return QStringLiteral("Отчёт HTML не записан: не задано имя файла отчёта.");
}

QString reportBusyCause()
{
    return QStringLiteral("этот отчёт пишет другая копия программы");
}

QString reportLockNotAFileCause()
{
    return QStringLiteral("это не обычный файл");
}

QString reportTemporaryReplacedCause()
{
    return QStringLiteral("временный файл страницы заменён другим файлом");
}

QString reportWithoutLockText(const QString &lockFile, const QString &cause)
{
    return QStringLiteral("Отчёт HTML пишется без блокировки: ") + QDir::toNativeSeparators(lockFile)
           + QStringLiteral(": ") + causeText(cause);
}

QString reportSharesNamesText(const QString &file, const QString &other)
{
    return QStringLiteral("Отчёт HTML: страницы отчёта ") + QDir::toNativeSeparators(file)
           + QStringLiteral(" совпадают по именам со страницами отчёта ") + QDir::toNativeSeparators(other)
           + QStringLiteral("; дайте отчётам другие имена или папки");
}

QString channelPagesNotWrittenText(int failed, int total, const QString &firstFile, const QString &cause)
{
    // The arg calls fill %1 and then %2, so failed 3 of total 10 reads "3 из 10".
    return QStringLiteral("Отчёт HTML: не записаны страницы каналов: %1 из %2; первая: ")
               .arg(failed)
               .arg(total)
           + QDir::toNativeSeparators(firstFile) + QStringLiteral(": ") + causeText(cause);
}

QString reportCancelledAtCloseText()
{
    // The 10 seconds here is fixed text, not read from any setting.
    return QStringLiteral("Отчёт HTML не был записан за 10 секунд и был прерван, прежний отчёт оставлен.");
}

QString reportBurstStoppedAtCloseText()
{
    return QStringLiteral("Замена страниц отчёта HTML не завершилась за 10 секунд и была прервана.");
}

QString reportAbandonedAtCloseText()
{
    return QStringLiteral("Поток записи отчёта HTML не ответил и был оставлен.");
}
