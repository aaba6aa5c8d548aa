#include "logfile.h"

#include <QFile>
#include <QLocale>
#include <QTextCodec>
#include <QTextStream>

#include "filereplace.h"

const char *const logOpenFailed = "Не удалось открыть файл журнала";
const char *const logCopyOpenFailed = "Не удалось открыть копию файла журнала";
const char *const logReopenFailed2 = "Не удалось открыть файл журнала [2]";
const char *const logCopyWriteFailed = "Ошибка при записи в копию файла журнала";
const char *const logReplaceFailed = "Не удалось удалить файл журнала";
const char *const logReopenFailed3 = "Не удалось открыть файл журнала [3]";

namespace {

bool isLineBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

} // namespace

QString logEntryText(const QString &text)
{
    // Drivers break their texts (psqlODBC inside a refused connection's text and at the end of
    // most): an entry that spans lines would leave a piece without its time in the file, and the
    // trimming, which drops whole lines, could keep just that piece.
    QString entry;
    entry.reserve(text.size());
    const int n = text.size();
    for (int i = 0; i < n;) {
        if (!isLineBreak(text.at(i))) {
            entry += text.at(i++);
            continue;
        }
        while (
            i < n
            && (isLineBreak(text.at(i)) || text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t')))
            ++i;
        if (i < n)
            entry += QLatin1Char(' ');
    }
    return entry;
}

QString logLine(const QDateTime &localTime, const QString &appName, char level, const QString &text)
{
    return QLocale::c().toString(localTime, QStringLiteral("hh:mm:ss dd.MM.yyyy")) + QStringLiteral(" #[")
           + appName + QStringLiteral("][") + QLatin1Char(level) + QStringLiteral("] ") + logEntryText(text)
           + QLatin1Char('#');
}

bool logFlushAtOnce(int pendingCount)
{
    return pendingCount > logBatchLimit;
}

QString logCopyPath(const QString &logPath)
{
    return logPath + QStringLiteral(".log");
}

namespace {

// Copies everything from position start of the log into a fresh copy file and lets the copy
// replace the log. Returns the message of the failed step or an empty text.
QString trimLog(const QString &logPath, qint64 start)
{
    const QString copyPath = logCopyPath(logPath);
    QFile copy(copyPath);
    if (!copy.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString::fromUtf8(logCopyOpenFailed);
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly)) {
        copy.close();
        copy.remove();
        return QString::fromUtf8(logReopenFailed2);
    }
    bool ok = log.seek(start);
    char buffer[32768];
    while (ok) {
        const qint64 got = log.read(buffer, sizeof buffer);
        if (got < 0) {
            ok = false;
            break;
        }
        if (got == 0)
            break;
        if (copy.write(buffer, got) != got)
            ok = false;
    }
    log.close();
    if (ok)
        ok = copy.flush();
    copy.close();
    if (ok && copy.error() != QFileDevice::NoError)
        ok = false;
    if (!ok) {
        copy.remove();
        return QString::fromUtf8(logCopyWriteFailed);
    }
    // The finished copy takes the log's place in one step, so that the log is never missing.
    if (!replaceFile(copyPath, logPath, true)) {
        copy.remove();
        return QString::fromUtf8(logReplaceFailed);
    }
    return QString();
}

} // namespace

QString writeLogBatch(const QString &logPath, bool limited, int limitKB, const QStringList &pending,
                      QTextCodec *codec)
{
    if (logPath.isEmpty())
        return QString::fromUtf8(logOpenFailed);
    QFile file(logPath);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Text))
        return QString::fromUtf8(logOpenFailed);

    if (limited) {
        const qint64 limit = qint64(limitKB) * 1024;
        const qint64 size = file.size();
        qint64 pendingSize = 0;
        for (const QString &line : pending)
            pendingSize += line.size() + 1;
        if (size + pendingSize > limit) {
            // Drop whole lines from the start until the rest and the batch fit. The file's
            // code page has one byte per character, so reading the raw lines gives the same
            // positions as a text stream would.
            file.close();
            QFile reader(logPath);
            if (!reader.open(QIODevice::ReadOnly))
                return QString::fromUtf8(logOpenFailed);
            qint64 position = 0;
            char buffer[4096];
            while (size + pendingSize - position > limit && !reader.atEnd()) {
                // One whole line, however long, through its line feed.
                for (;;) {
                    const qint64 got = reader.readLine(buffer, sizeof buffer);
                    if (got <= 0 || buffer[got - 1] == '\n')
                        break;
                }
                position = reader.pos();
            }
            reader.close();
            const QString failed = trimLog(logPath, position);
            if (!failed.isEmpty())
                return failed;
            file.setFileName(logPath);
            if (!file.open(QIODevice::ReadWrite | QIODevice::Text))
                return QString::fromUtf8(logReopenFailed3);
        }
    }

    const qint64 before = file.size();
    file.seek(before);
    QTextStream out(&file);
    out.setCodec(codec);
    for (const QString &line : pending)
        out << line << '\n';
    out.flush();
    const bool written = out.status() == QTextStream::Ok && file.flush()
                         && file.error() == QFileDevice::NoError;
    if (!written) {
        // A batch that did not reach the disk whole is taken back, so the next attempt does
        // not write its first lines twice.
        file.resize(before);
        file.close();
        return QString::fromUtf8(logOpenFailed);
    }
    file.close();
    return QString();
}
