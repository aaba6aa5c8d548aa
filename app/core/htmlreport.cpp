#include "htmlreport.h"

#include "filereplace.h"
#include "formatsettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTextCodec>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <cerrno>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include "winapi.h"

#ifndef Q_OS_WIN
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const char *const titleText = "Статистика данных волновых форм";
const char *const backLink = "<a href=\"javascript:history.go(-1)\">Назад</a>";
const char *const tableStart = "<table border=0 cellspacing=2 cellpadding=2>\n";

// Key of the date and time fields of a moment, whatever its time zone label.
qint64 fieldsKey(const QDateTime &value)
{
    return value.isValid() ? value.date().toJulianDay() * 86400000 + value.time().msecsSinceStartOfDay()
                           : std::numeric_limits<qint64>::min();
}

QString headStart()
{
    return QStringLiteral("<html>\n<head>\n<title>") + QString::fromUtf8(titleText)
           + QStringLiteral("</title>\n<meta http-equiv=\"content-type\" "
                            "content=\"text/html; charset=Windows-1251\">\n");
}

QString intText(qint64 value)
{
    return localeFormat.locale->toString(value);
}

QTextCodec *pageCodec(const ReportOptions &options)
{
    if (options.codec)
        return options.codec;
    return QTextCodec::codecForName("windows-1251");
}

// The temporary files of this process's reports that are being written, by absolute path: the
// only files of this process that the sweep at a report's start keeps.
class LiveTemporaryFiles
{
public:
    static LiveTemporaryFiles &instance()
    {
        static LiveTemporaryFiles files;
        return files;
    }
    void add(const QString &path)
    {
        std::lock_guard<std::mutex> hold(lock);
        paths.insert(path);
    }
    void remove(const QString &path)
    {
        std::lock_guard<std::mutex> hold(lock);
        paths.remove(path);
    }
    bool contains(const QString &path)
    {
        std::lock_guard<std::mutex> hold(lock);
        return paths.contains(path);
    }

private:
    std::mutex lock;
    QSet<QString> paths;
};

// A page's bytes in a temporary file beside its place, named after the place and the writing
// process ("<place>.<pid>-<n>.tmp"); put in place later by one rename over the old page, so
// that a reader finds the old page or the new one, whole. Nothing is flushed to disk. The file
// is removed unless it was put in place.
class PageFile
{
public:
    PageFile() = default;
    ~PageFile() { discard(); }
    PageFile(const PageFile &) = delete;
    PageFile &operator=(const PageFile &) = delete;

    // Creates the temporary file for target. False when none can be made there.
    bool open(const QString &target)
    {
        discard();
        this->target = target;
        static const QString process = QString::number(QCoreApplication::applicationPid());
        // Unbuffered: a page goes to the file in one write, and the thousands of pages a report
        // holds until its renames keep no buffer each.
        file.reset(new QFile);
        for (int attempt = 0; attempt < 100; ++attempt) {
            file->setFileName(target + QLatin1Char('.') + process + QLatin1Char('-')
                              + QString::number(++counter) + QStringLiteral(".tmp"));
            if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Text
                           | QIODevice::Unbuffered)) {
                temporary = file->fileName();
                live = QFileInfo(temporary).absoluteFilePath();
                LiveTemporaryFiles::instance().add(live);
                return true;
            }
            if (!file->exists())
                break; // not a name taken by another file: nothing can be made here
        }
        error = file->errorString();
        file.reset();
        return false;
    }

    // Writes the page's bytes (over what an earlier call wrote) and closes the file. False when
    // they could not be written whole: the temporary file is then gone.
    bool write(const QByteArray &bytes)
    {
        if (temporary.isEmpty())
            return false;
        if (!file) {
            file.reset(new QFile(temporary));
            if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text
                            | QIODevice::Unbuffered)) {
                error = file->errorString();
                return fail();
            }
        }
        bool ok = file->write(bytes) == bytes.size();
#ifndef Q_OS_WIN
        // A page that replaces another keeps the old page's permissions. (Qt's permission
        // calls ask the file system several times by name; this is asked once per page.)
        struct stat old, fresh;
        if (ok && ::stat(QFile::encodeName(target).constData(), &old) == 0
            && ::fstat(file->handle(), &fresh) == 0 && (old.st_mode & 07777) != (fresh.st_mode & 07777))
            ::fchmod(file->handle(), old.st_mode & 07777);
#endif
        if (!ok)
            error = file->errorString();
        file->close();
        if (ok && file->error() != QFileDevice::NoError) {
            error = file->errorString();
            ok = false;
        }
        file.reset();
        return ok || fail();
    }

    // Puts the written page in place at to. False when the rename failed: the old page stays,
    // and the temporary file is gone unless keep is set (for another attempt).
    bool commit(const QString &to, bool keep = false)
    {
        if (file || temporary.isEmpty())
            return fail();
        if (!replaceFile(temporary, to)) {
#ifdef Q_OS_WIN
            error = qt_error_string(int(GetLastError()));
#else
            error = qt_error_string(errno);
#endif
            return keep ? false : fail();
        }
        temporary.clear();
        forget();
        return true;
    }

    const QString &place() const
    {
        return target;
    }
    // Why the last open, write or commit failed.
    const QString &errorText() const
    {
        return error;
    }

    void discard()
    {
        file.reset();
        if (!temporary.isEmpty())
            QFile::remove(temporary);
        temporary.clear();
        // Once its job has let it go, a file left behind (its folder read-only by then) is the
        // next sweep's.
        forget();
    }

private:
    bool fail()
    {
        discard();
        return false;
    }

    void forget()
    {
        if (!live.isEmpty())
            LiveTemporaryFiles::instance().remove(live);
        live.clear();
    }

    static inline std::atomic<int> counter{0};
    QString target;
    QString error;
    QString temporary;           // the temporary file while it exists
    QString live;                // its absolute path while it is among the live files
    std::unique_ptr<QFile> file; // while it is open
};

// What the pages of one report share: the options, the fixed texts, and the texts that many
// pages repeat (check times, dates, the period, the colours of the states), each made once.
class PageWriter
{
public:
    explicit PageWriter(const ReportOptions &options)
        : options(options), head(channelPageHead(options)), back(QString::fromUtf8(backLink)),
          footer(pageFooter(options)), columns(options.checkColumns < 1 ? 1 : options.checkColumns)
    {
        // State 0, state 1 and every other state (a data error) have a colour each.
        for (int state = 0; state < 3; ++state) {
            const ViewColor color = stateViewColor(options.colors, state);
            stateCells[state] = QStringLiteral("<td bgcolor=") + color.background.name() + QLatin1Char('>');
            if (color.text == Qt::white)
                stateCells[state] += QStringLiteral("<font color=white>");
        }
    }

    // Appends the channel's page; gap is its gap text.
    void append(QString &page, const QString &sta, const QString &lcode, const ChannelEntry &channel,
                const QString &gap);

    // The colour name of a channel's cell on the main page.
    const QString &colorName(const QColor &color)
    {
        auto it = colorNames.find(color.rgba());
        if (it == colorNames.end())
            it = colorNames.insert(color.rgba(), color.name());
        return it.value();
    }

    // dateTimeText of a period bound; the channels of one refresh share theirs.
    const QString &dateTime(const QDateTime &value)
    {
        auto it = dateTimes.find(fieldsKey(value));
        if (it == dateTimes.end())
            it = dateTimes.insert(fieldsKey(value), dateTimeText(localeFormat, value));
        return it.value();
    }

    CheckTextWriter checkTexts;

private:
    const QString &dateText(const QDate &date)
    {
        auto it = dates.find(date.toJulianDay());
        if (it == dates.end())
            it = dates.insert(date.toJulianDay(),
                              localeFormat.locale->toString(date, localeFormat.shortDateFormat));
        return it.value();
    }

    const ReportOptions &options;
    const QString head;
    const QString back;
    const QString footer;
    const int columns;
    QString stateCells[3];
    QHash<QRgb, QString> colorNames;
    QHash<qint64, QString> dateTimes;
    QHash<qint64, QString> dates;
};

void PageWriter::append(QString &page, const QString &sta, const QString &lcode, const ChannelEntry &channel,
                        const QString &gap)
{
    page += head;
    page += back;
    page += QLatin1String("<br><br>\n");
    page += sta.toHtmlEscaped();
    page += QLatin1String("&nbsp;: ");
    page += channel.chan.toHtmlEscaped();
    page += QLatin1String("&nbsp;: ");
    page += locationText(lcode).toHtmlEscaped();
    page += QLatin1String(" (");
    page += gap;
    page += QLatin1String(")<br>\n");
    if (channel.periodStart.isValid()) {
        page += QStringLiteral("за период от ");
        page += dateTime(channel.periodStart);
        page += QStringLiteral(" до ");
    } else {
        page += QStringLiteral("нет статистики до ");
    }
    page += dateTime(channel.periodEnd);
    page += QLatin1String("<br>");
    page += options.view == LastCheckView ? QStringLiteral("(только последняя проверка)<br>\n")
                                          : QStringLiteral("<br>\n");

    const QVector<CheckEntry> &checks = channel.checks;
    const int last = checks.size() - 1;
    int first = firstShownCheck(checks.size(), options.view);
    if (first < 0)
        first = 0;
    while (first <= last) {
        // One group: the consecutive checks of one date.
        const QDate date = checks.at(first).checktime.date();
        int end = first + 1;
        while (end <= last && checks.at(end).checktime.date() == date)
            ++end;
        const int n = end - first;

        page += QStringLiteral("Дата проверки: ");
        page += dateText(date);
        page += QLatin1String("<br><br>\n");
        page += QLatin1String(tableStart);
        const QVector<int> order = columnMajorOrder(n, columns);
        int cells = 0;
        for (int p = 0; p < n; ++p) {
            const CheckEntry &check = checks.at(first + order.at(p));
            ++cells;
            page += cells == 1 ? QLatin1String("<tr>\n") : QLatin1String("<td>&nbsp;</td>\n");
            page += stateCells[check.state == 0 ? 0 : check.state == 1 ? 1 : 2];
            page += checkTexts.text(check, true);
            page += QLatin1String("</td>\n");
            if (cells == columns) {
                page += QLatin1String("</tr>\n");
                cells = 0;
            }
        }
        const int rest = n % columns;
        if (rest != 0) {
            for (int i = rest; i < columns; ++i)
                page += QLatin1String("<td>&nbsp;</td>\n<td>&nbsp;</td>\n");
            page += QLatin1String("</tr>\n");
        }
        page += QLatin1String("</table><br>\n");
        first = end;
    }
    page += back;
    page += footer;
}

} // namespace

bool operator==(const ReportOptions &a, const ReportOptions &b)
{
    const auto same = [](const SwatchColors &x, const SwatchColors &y) {
        return x.green == y.green && x.yellow == y.yellow && x.red == y.red && x.azure == y.azure
               && x.gray == y.gray;
    };
    return a.htmlFile == b.htmlFile && a.htmlBase == b.htmlBase && a.odbc == b.odbc && a.view == b.view
           && a.choice == b.choice && a.onlyNoData == b.onlyNoData && a.headTags == b.headTags
           && a.mainColumns == b.mainColumns && a.checkColumns == b.checkColumns
           && a.autoRefresh == b.autoRefresh && a.refreshSeconds == b.refreshSeconds
           && same(a.colors, b.colors) && pageCodec(a) == pageCodec(b);
}

QVector<int> columnMajorOrder(int count, int columns)
{
    if (count <= 0)
        return {};
    if (columns < 1)
        columns = 1;
    QVector<int> itemAt(count, -1);
    int pos = 0;
    int row = 0; // the column being filled
    for (int item = 0; item < count; ++item) {
        itemAt[pos] = item;
        pos += columns;
        if (pos >= count) {
            ++row;
            pos = row;
        }
    }
    return itemAt;
}

QString mainPageHead(const ReportOptions &options)
{
    if (!options.headTags)
        return QString();
    QString head = headStart();
    if (options.autoRefresh)
        head += QStringLiteral("<META HTTP-EQUIV=\"Refresh\" CONTENT=\"") + intText(options.refreshSeconds)
                + QStringLiteral("\">");
    head += QStringLiteral("\n</head>\n<body>\n");
    return head;
}

QString channelPageHead(const ReportOptions &options)
{
    if (!options.headTags)
        return QString();
    return headStart() + QStringLiteral("</head>\n<body>\n");
}

QString pageFooter(const ReportOptions &options)
{
    return options.headTags ? QStringLiteral("\n</body>\n</html>") : QString();
}

QString errorPageText(const QString &errorText, const ReportOptions &options)
{
    return mainPageHead(options) + QStringLiteral("Ошибка при обращении к базе данных<br><br>\n")
           + errorText.toHtmlEscaped() + pageFooter(options);
}

QString channelPagePath(const QString &htmlBase, int number)
{
    return htmlBase + intText(number) + QStringLiteral(".htm");
}

QString channelPageText(const QString &sta, const QString &lcode, const ChannelEntry &channel,
                        const ReportOptions &options)
{
    PageWriter writer(options);
    QString page;
    writer.append(page, sta, lcode, channel, channelGapText(channel));
    return page;
}

namespace {

struct ListedChannel
{
    const QString *sta;
    const QString *lcode;
    const ChannelEntry *channel;
};

QString reportFailureText(const QString &file, const QString &cause)
{
    return QStringLiteral("Отчёт HTML не записан: ") + QDir::toNativeSeparators(file) + QStringLiteral(": ")
           + (cause.isEmpty() ? QStringLiteral("неизвестная ошибка") : cause);
}

// The turn of one writer of a report: an exclusive lock on the file "<main page>.lock" beside the
// main page, taken by the operating system on an open file, so that it ends with the process that
// holds it whatever becomes of its id (a reused pid, another pid namespace). Writers of one
// process exclude each other too: the lock belongs to the open file, not to the process.
class ReportLock
{
public:
    enum Taken {
        Held,        // this writer's turn
        Busy,        // another writer held it past the wait
        Cancelled,   // cancelled while waiting
        Unavailable, // no lock can be had there (the file cannot be made, or the file system
                     // has no locks): the report goes on without one
    };

    ReportLock() = default;
    ~ReportLock() { release(); }
    ReportLock(const ReportLock &) = delete;
    ReportLock &operator=(const ReportLock &) = delete;

    Taken take(const QString &path, int waitMs, const std::function<bool()> &cancelled)
    {
        release();
        this->path = path;
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            const int got = tryTake();
            if (got == 1)
                return Held;
            if (got < 0)
                return Unavailable;
            if (cancelled())
                return Cancelled;
            if (waited.elapsed() >= waitMs)
                return Busy;
            QThread::msleep(20);
        }
    }

    bool held() const { return locked; }

private:
#ifdef Q_OS_WIN
    // 1: taken, 0: held by another, -1: no lock to be had.
    int tryTake()
    {
        if (handle == INVALID_HANDLE_VALUE) {
            const auto name = reinterpret_cast<const wchar_t *>(path.utf16());
            const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
            handle = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
            if (handle == INVALID_HANDLE_VALUE)
                handle = CreateFileW(name, GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                     nullptr);
            if (handle == INVALID_HANDLE_VALUE)
                return -1;
        }
        OVERLAPPED at = {};
        if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
            locked = true;
            return 1;
        }
        if (GetLastError() == ERROR_LOCK_VIOLATION || GetLastError() == ERROR_IO_PENDING)
            return 0;
        CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
        return -1;
    }

    // The file stays: removing a file that others hold open leaves it pending deletion on
    // Windows, and their next open then fails.
    void release()
    {
        if (handle == INVALID_HANDLE_VALUE)
            return;
        if (locked) {
            OVERLAPPED at = {};
            UnlockFileEx(handle, 0, 1, 0, &at);
        }
        CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
        locked = false;
    }

    HANDLE handle = INVALID_HANDLE_VALUE;
    bool locked = false;
#else
    // 1: taken, 0: held by another, -1: no lock to be had.
    int tryTake()
    {
        const QByteArray name = QFile::encodeName(path);
        if (fd < 0) {
            fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            if (fd < 0)
                fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                return -1;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK || errno == EINTR)
                return 0;
            closeFile();
            return -1;
        }
        // The holder before removed the file as it let go: a lock on the file it removed is no
        // turn; the file now at the path (or none) is the one to lock.
        struct stat mine, named;
        if (::fstat(fd, &mine) == 0 && ::stat(name.constData(), &named) == 0 && mine.st_dev == named.st_dev
            && mine.st_ino == named.st_ino) {
            locked = true;
            return 1;
        }
        closeFile();
        return 0;
    }

    void closeFile()
    {
        ::close(fd);
        fd = -1;
    }

    // The file goes while the lock is still held, so that a writer waiting on it finds it gone
    // and locks the file at the path instead.
    void release()
    {
        if (fd < 0)
            return;
        if (locked)
            ::unlink(QFile::encodeName(path).constData());
        closeFile();
        locked = false;
    }

    int fd = -1;
    bool locked = false;
#endif
    QString path;
};

// One report: every page to its temporary file first, then one burst of renames, the main
// page last.
class Report
{
public:
    Report(const QVector<StationEntry> &stations, bool dbError, const QString &errorText,
           const ReportOptions &options, ReportControl *control)
        : stations(stations), dbError(dbError), errorText(errorText), options(options), control(control),
          encoder(pageCodec(options)->makeEncoder(QTextCodec::IgnoreHeader)), pages(options),
          columns(options.mainColumns < 1 ? 1 : options.mainColumns)
    {
    }

    ReportOutcome write();

private:
    bool cancelled() const { return control && control->cancelled; }
    bool burstStopped() const { return control && control->burstStopped; }
    void waitBeforeRename(const QString &place) const
    {
        if (control && control->beforeRename)
            control->beforeRename(place);
    }
    void waitBeforeWrite(const QString &place) const
    {
        if (control && control->beforeWrite)
            control->beforeWrite(place);
    }
    void listChannels();
    QString mainPageText(const QVector<int> &numbers);
    bool writeMain(const QString &text)
    {
        waitBeforeWrite(main.place());
        return main.write(encoder->fromUnicode(text));
    }
    // The main page failed: says why, for the log.
    ReportOutcome mainPageFailed()
    {
        if (control)
            control->failure = reportFailureText(options.htmlFile, main.errorText());
        return ReportOutcome::MainPageFailed;
    }
    ReportOutcome putInPlace(QVector<int> &numbers);

    const QVector<StationEntry> &stations;
    const bool dbError;
    const QString &errorText;
    const ReportOptions &options;
    ReportControl *const control;
    // The pages' bytes come from an encoder of this report's own: a codec object is shared by
    // every thread, its encoders are not (and one made per page costs a converter per page).
    const std::unique_ptr<QTextEncoder> encoder;
    PageWriter pages;
    const int columns;
    ReportLock lock; // let go after the pages' temporary files are gone
    PageFile main;
    QVector<ListedChannel> listed;
    QVector<int> order;                             // the listed channel at each cell
    std::vector<std::unique_ptr<PageFile>> written; // the channel pages written, in cell order
};

void Report::listChannels()
{
    for (int i = 0; i < stations.size(); ++i) {
        const StationEntry &st = stations.at(i);
        for (int j = 0; j < st.locations.size(); ++j) {
            const LocationEntry &loc = st.locations.at(j);
            for (int k = 0; k < loc.channels.size(); ++k) {
                if (options.onlyNoData && !anyCheckNotOkIn(stations, i, j, k))
                    continue;
                listed.append({&st.sta, &loc.lcode, &loc.channels.at(k)});
            }
        }
    }
    order = columnMajorOrder(listed.size(), columns);
}

// The main page; numbers holds the page number of each cell, -1 for a cell without a page.
QString Report::mainPageText(const QVector<int> &numbers)
{
    QString text = mainPageHead(options);
    text += QStringLiteral("Статистика данных волновых форм (ODBC: ") + options.odbc.toHtmlEscaped()
            + QLatin1Char(')');
    if (!stations.isEmpty() && !stations.at(0).locations.isEmpty()
        && !stations.at(0).locations.at(0).channels.isEmpty()) {
        const ChannelEntry &firstChannel = stations.at(0).locations.at(0).channels.at(0);
        text += QStringLiteral("<br>за период от ") + pages.dateTime(firstChannel.periodStart)
                + QStringLiteral(" до ") + pages.dateTime(firstChannel.periodEnd);
    }
    text += QStringLiteral("<br><br>\n") + QString::fromUtf8(tableStart);

    int cells = 0;
    for (int position = 0; position < listed.size(); ++position) {
        const ListedChannel &c = listed.at(order.at(position));
        const ChannelEntry &channel = *c.channel;
        const QString gap = channelGapText(channel);
        ++cells;
        text += cells == 1 ? QLatin1String("<tr>\n") : QLatin1String("<td>&nbsp;&nbsp;</td>\n");
        text += QLatin1String("<td");
        if (!channel.checks.isEmpty()) {
            text += QLatin1String(" bgcolor=");
            text += pages.colorName(
                channelViewColor(options.colors, channel.checks, options.view, options.choice).background);
        }
        text += QLatin1String(">&nbsp;&nbsp;&nbsp;&nbsp;</td>\n<td><b>");
        text += c.sta->toHtmlEscaped();
        text += QLatin1String("&nbsp;:</td>\n<td>");
        text += channel.chan.toHtmlEscaped();
        text += QLatin1String("&nbsp;:</td>\n<td>");
        text += locationText(*c.lcode).toHtmlEscaped();
        text += QLatin1String("</td>\n<td>");
        if (numbers.at(position) >= 0) {
            text += QLatin1String("<a href=\"");
            // Pages lie beside the main page and are linked by their file name alone.
            text += QLatin1String(QUrl::toPercentEncoding(
                QFileInfo(channelPagePath(options.htmlBase, numbers.at(position))).fileName()));
            text += QLatin1String("\">");
            text += gap;
            text += QLatin1String("</a>");
        } else {
            text += gap;
        }
        text += QLatin1String("</td>\n");
        if (cells == columns) {
            text += QLatin1String("</tr>\n");
            cells = 0;
        }
    }

    // Pads the last row.
    const int rest = listed.size() % columns;
    if (rest != 0) {
        for (int p = rest; p < columns; ++p) {
            text += QLatin1String("<td>&nbsp;</td>\n<td>&nbsp;</td>\n<td>&nbsp;</td>\n"
                                  "<td>&nbsp;</td>\n<td>&nbsp;</td>\n<td>&nbsp;</td>\n");
            ++cells;
            if (cells == columns) {
                text += QLatin1String("</tr>\n");
                cells = 0;
            }
        }
    }
    text += QStringLiteral("</table>") + pageFooter(options);
    return text;
}

ReportOutcome Report::write()
{
    if (options.htmlFile.isEmpty()) {
        if (control)
            control->failure = QStringLiteral("Отчёт HTML не записан: не задано имя файла отчёта.");
        return ReportOutcome::MainPageFailed;
    }
    // One writer of the report at a time, from the sweep to the end of the burst.
    const QString lockFile = reportLockFile(options.htmlFile);
    switch (lock.take(lockFile, control ? control->lockWaitMs : ReportControl().lockWaitMs,
                      [this] { return cancelled(); })) {
    case ReportLock::Busy:
        if (control)
            control->failure = reportFailureText(lockFile,
                                                 QStringLiteral("этот отчёт пишет другая копия программы"));
        return ReportOutcome::Busy;
    case ReportLock::Cancelled:
        return ReportOutcome::Cancelled;
    case ReportLock::Held:
    case ReportLock::Unavailable:
        break;
    }
    removeStaleTemporaryFiles(options, lock.held());
    // Without the main page's temporary file nothing is written.
    if (!main.open(options.htmlFile))
        return mainPageFailed();

    QVector<int> numbers; // page number of each cell
    if (dbError) {
        if (!writeMain(errorPageText(errorText, options)))
            return mainPageFailed();
    } else {
        listChannels();
        numbers.fill(-1, listed.size());
        QString page;
        int next = 0;
        for (int position = 0; position < listed.size(); ++position) {
            if (cancelled())
                return ReportOutcome::Cancelled;
            const ListedChannel &c = listed.at(order.at(position));
            auto file = std::make_unique<PageFile>();
            if (!file->open(channelPagePath(options.htmlBase, next)))
                continue; // no link, the number passes to the next channel
            page.resize(0);
            pages.append(page, *c.sta, *c.lcode, *c.channel, channelGapText(*c.channel));
            waitBeforeWrite(file->place());
            if (!file->write(encoder->fromUnicode(page)))
                continue;
            numbers[position] = next++;
            written.push_back(std::move(file));
        }
        if (cancelled())
            return ReportOutcome::Cancelled;
        if (!writeMain(mainPageText(numbers)))
            return mainPageFailed();
    }
    if (cancelled())
        return ReportOutcome::Cancelled;
    return putInPlace(numbers);
}

// The burst of renames: the channel pages in cell order, then the main page. A channel page that
// cannot be renamed costs its own link only: its number stays used, so that every other page goes
// to the place its link names (the old page of that number stays, linked by no cell); the main
// page is then made again without that link.
ReportOutcome Report::putInPlace(QVector<int> &numbers)
{
    if (control)
        control->burst = true;
    bool unlinked = false;
    std::size_t w = 0;
    for (int position = 0; position < numbers.size(); ++position) {
        if (numbers.at(position) < 0)
            continue;
        if (burstStopped())
            return ReportOutcome::BurstStopped;
        PageFile &page = *written.at(w++);
        waitBeforeRename(page.place());
        if (!page.commit(page.place())) {
            numbers[position] = -1;
            unlinked = true;
        }
    }
    if (unlinked && !writeMain(mainPageText(numbers)))
        return mainPageFailed();

    // The channel pages are in place now, so the old main page links pages of this report until
    // the new one is. A refused rename (a reader holding the page open, on Windows) is tried again
    // for about a second.
    static const int retryWaitsMs[] = {20, 40, 80, 160, 300, 400};
    for (int attempt = 0;; ++attempt) {
        if (burstStopped())
            return ReportOutcome::BurstStopped;
        waitBeforeRename(options.htmlFile);
        if (main.commit(options.htmlFile, true))
            return ReportOutcome::Written;
        if (attempt == int(std::size(retryWaitsMs)))
            break;
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < retryWaitsMs[attempt]) {
            if (burstStopped())
                return ReportOutcome::BurstStopped;
            QThread::msleep(10);
        }
    }
    main.discard();
    return mainPageFailed();
}

// The process that wrote a temporary file, from its name "<place>.<pid>-<n>.tmp"; 0 when the
// name is not of that pattern or its place is not a page of the report.
qint64 writerOfTemporaryFile(const QString &name, const QString &mainName, const QString &baseName)
{
    static const QRegularExpression pattern(QStringLiteral("^(.*)\\.([0-9]+)-[0-9]+\\.tmp$"));
    const QRegularExpressionMatch m = pattern.match(name);
    if (!m.hasMatch())
        return 0;
    const QString place = m.captured(1);
    const bool page = place == mainName
                      || (place.startsWith(baseName) && place.endsWith(QLatin1String(".htm"))
                          && place.size() > baseName.size() + 4);
    return page ? m.captured(2).toLongLong() : 0;
}

} // namespace

bool processRuns(qint64 pid)
{
    if (pid <= 0)
        return false;
    if (pid == QCoreApplication::applicationPid())
        return true;
#ifdef Q_OS_WIN
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, DWORD(pid));
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED;
    const bool runs = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return runs;
#else
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
#endif
}

QString reportLockFile(const QString &htmlFile)
{
    return htmlFile + QStringLiteral(".lock");
}

int removeStaleTemporaryFiles(const ReportOptions &options, bool turnHeld)
{
    const QFileInfo mainInfo(options.htmlFile);
    const QString mainName = mainInfo.fileName();
    const QString baseName = QFileInfo(options.htmlBase).fileName();
    QDir folder = mainInfo.absoluteDir();
    const qint64 self = QCoreApplication::applicationPid();
    int removed = 0;
    const QStringList candidates = folder.entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden);
    for (const QString &name : candidates) {
        const qint64 pid = writerOfTemporaryFile(name, mainName, baseName);
        if (pid <= 0)
            continue;
        // This process's own files are known one by one. Another's go with their process, or
        // whatever their process id when no other writer of the report can run: the id may have
        // been reused, or be one of another pid namespace.
        const bool keep = (pid == self || turnHeld)
                              ? LiveTemporaryFiles::instance().contains(folder.absoluteFilePath(name))
                              : processRuns(pid);
        if (keep)
            continue;
        if (folder.remove(name))
            ++removed;
    }
    return removed;
}

ReportOutcome writeReportPages(const QVector<StationEntry> &stations, bool dbError, const QString &errorText,
                               const ReportOptions &options, ReportControl *control)
{
    Report report(stations, dbError, errorText, options, control);
    const ReportOutcome outcome = report.write();
    if (control)
        control->burst = false;
    return outcome;
}

bool writeReport(const QVector<StationEntry> &stations, bool dbError, const QString &errorText,
                 const ReportOptions &options)
{
    return writeReportPages(stations, dbError, errorText, options) == ReportOutcome::Written;
}
