// The report's writer: lock, sweep, every page to its temporary file, then the burst of renames.
#include "htmlreport.h"

#include "fileidentity.h"
#include "filereplace.h"
#include "htmlreport_p.h"
#include "reportfiles.h"
#include "reportlock.h"
#include "reportsweep.h"
#include "reporttexts.h"
#include "winapi.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <iterator>
#include <memory>
#include <vector>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace {

std::atomic<quint64> temporaryCount{0};
thread_local const ReportControl *writingControl = nullptr;

// A page's bytes as they go to its file: the line ends of the system's text files.
QByteArray fileBytes(QByteArray bytes)
{
#ifdef Q_OS_WIN
    bytes.replace("\n", "\r\n");
#endif
    return bytes;
}

// A page's bytes in a temporary file beside its place (reportfiles.h names it); put in place
// later by one rename over the old page, so that a reader finds the old page or the new one,
// whole. Nothing is flushed to disk. The file is removed unless it was put in place. It is
// written only through the descriptor that made it, and renamed only while its name is still
// that file: the name may meanwhile stand for a file, or a link, that someone else put there.
class PageFile
{
public:
    PageFile() = default;
    ~PageFile() { discard(); }
    PageFile(const PageFile &) = delete;
    PageFile &operator=(const PageFile &) = delete;

    // Creates the temporary file for the main page (number < 0) or channel page number. False
    // when none can be made there. The main page's file stays open until close(), since the
    // main page may be written again; a channel page's closes once it is written.
    bool open(const ReportFiles &files, int number)
    {
        discard();
        target = number < 0 ? files.mainPage() : files.channelPage(number);
        keepOpen = number < 0;
        written = false;
        // Unbuffered and binary: a page goes to the file in one write, and the thousands of
        // pages a report holds until its renames keep no buffer each.
        file.reset(new QFile);
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QString name = files.temporaryFile(number, ++temporaryCount);
            // Registered before it is made: a sweep in between keeps it.
            OwnTemporaryFiles::add(name);
            file->setFileName(name);
            if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
                temporary = name;
                made = openFileIdentity(file->handle());
                replaced = false;
                return true;
            }
            OwnTemporaryFiles::remove(name);
            if (!file->exists())
                break; // not a name taken by another file: nothing can be made here
        }
        error = file->errorString();
        file.reset();
        return false;
    }

    // Writes the page's bytes (over what an earlier call wrote). False when they could not be
    // written whole: the temporary file is then gone.
    bool write(const QByteArray &bytes)
    {
        if (!file)
            return false;
        if (written && !(file->resize(0) && file->seek(0))) {
            error = file->errorString();
            return fail();
        }
        const bool ok = file->write(bytes) == bytes.size();
        if (!ok) {
            error = file->errorString();
            return fail();
        }
        written = true;
#ifndef Q_OS_WIN
        // A page that replaces another keeps the old page's permission bits, and only those:
        // a set-user-ID, set-group-ID or sticky bit of a file that someone else put at the
        // page's name would become ours on the new page. A link there gives the default mode,
        // not its target's. (Qt's permission calls ask the file system several times by name;
        // this is asked once per page.)
        struct stat old, fresh;
        if (::lstat(QFile::encodeName(target).constData(), &old) == 0 && S_ISREG(old.st_mode)
            && ::fstat(file->handle(), &fresh) == 0 && (old.st_mode & 0777) != (fresh.st_mode & 07777))
            ::fchmod(file->handle(), old.st_mode & 0777);
#endif
        return keepOpen || close();
    }

    // Closes the written file, ready for its rename. False when the close failed: the temporary
    // file is then gone.
    bool close()
    {
        if (!file)
            return !temporary.isEmpty();
        file->close();
        if (file->error() != QFileDevice::NoError) {
            error = file->errorString();
            return fail();
        }
        file.reset();
        return true;
    }

    // Puts the written page in place. False when the rename failed: the old page stays, and
    // the temporary file stays for another attempt; or when the temporary name is no longer the
    // file written (wasReplaced() then), which no attempt mends.
    bool commit()
    {
        if (file || temporary.isEmpty())
            return false;
        if (regularFileAt(temporary) != made) {
            // Never put in place; the name goes as the temporary file would (a link's target
            // stays as it is).
            replaced = true;
            error = reportTemporaryReplacedCause();
            return false;
        }
        if (!replaceFile(temporary, target)) {
#ifdef Q_OS_WIN
            error = qt_error_string(int(GetLastError()));
#else
            error = qt_error_string(errno);
#endif
            return false;
        }
        OwnTemporaryFiles::remove(temporary);
        temporary.clear();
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
    bool wasReplaced() const
    {
        return replaced;
    }

    void discard()
    {
        file.reset();
        if (!temporary.isEmpty()) {
            // One that cannot be removed (its folder read-only by then) is the next sweep's.
            if (QFile::remove(temporary) || !QFile::exists(temporary))
                OwnTemporaryFiles::remove(temporary);
            else
                OwnTemporaryFiles::leave(temporary);
        }
        temporary.clear();
    }

private:
    bool fail()
    {
        discard();
        return false;
    }

    QString target;
    QString error;
    QString temporary;           // the temporary file's absolute path while it exists
    std::unique_ptr<QFile> file; // while it is open
    FileIdentity made;           // the file made at the temporary name
    bool replaced = false;       // the temporary name stands for another file now
    bool keepOpen = false;       // open until close(), for another write
    bool written = false;
};

// The waits before the attempts again of refused renames, for the whole burst: about a second.
class RetryBudget
{
public:
    // Waits before the next attempt; false when the budget is spent or the burst is stopped.
    bool wait(const std::atomic<bool> *stopped)
    {
        static const int waitsMs[] = {20, 40, 80, 160, 300, 400};
        if (next == int(std::size(waitsMs)))
            return false;
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < waitsMs[next]) {
            if (stopped && *stopped)
                return false;
            QThread::msleep(10);
        }
        ++next;
        return true;
    }

private:
    int next = 0;
};

// One report: every page to its temporary file first, then one burst of renames, the main
// page last.
class Report
{
public:
    Report(const QVector<StationEntry> &stations, bool dbError, const QString &errorText,
           const ReportOptions &options, ReportControl *control, const ReportHooks *hooks)
        : stations(stations), dbError(dbError), errorText(errorText), options(options), control(control),
          hooks(hooks), files(options.htmlFile, options.htmlBase),
          encoder(pageCodec(options)->makeEncoder(QTextCodec::IgnoreHeader)), pages(options)
    {
    }

    ReportOutcome write();

private:
    enum class Put { Done, Failed, Stopped };

    bool cancelled() const { return control && control->cancelled; }
    bool burstStopped() const { return control && control->burstStopped; }
    void waitBeforeRename(const QString &place) const
    {
        if (hooks && hooks->beforeRename)
            hooks->beforeRename(place);
    }
    void waitBeforeWrite(const QString &place) const
    {
        if (hooks && hooks->beforeWrite)
            hooks->beforeWrite(place);
    }
    void fail(ReportFailureKind kind, const QString &text, const QString &other = QString())
    {
        if (control)
            control->failures.append({kind, text, other});
    }
    bool writePage(PageFile &file, const QString &text)
    {
        waitBeforeWrite(file.place());
        return file.write(fileBytes(encoder->fromUnicode(text)));
    }
    // The main page failed: says why, for the log.
    ReportOutcome mainPageFailed()
    {
        fail(ReportFailureKind::MainPage, reportNotWrittenText(options.htmlFile, main.errorText()));
        return ReportOutcome::MainPageFailed;
    }
    void channelPageFailed(const PageFile &file)
    {
        if (failedPages++ == 0) {
            firstFailedPage = file.place();
            firstFailure = file.errorText();
        }
    }
    Put put(PageFile &page);
    ReportOutcome putInPlace(QVector<int> &numbers);

    const QVector<StationEntry> &stations;
    const bool dbError;
    const QString &errorText;
    const ReportOptions &options;
    ReportControl *const control;
    const ReportHooks *const hooks;
    const ReportFiles files;
    // The pages' bytes come from an encoder of this report's own: a codec object is shared by
    // every thread, its encoders are not (and one made per page costs a converter per page).
    const std::unique_ptr<QTextEncoder> encoder;
    PageTexts pages;
    ReportLock lock; // let go after the pages' temporary files are gone
    PageFile main;
    QVector<ListedChannel> cells;
    std::vector<std::unique_ptr<PageFile>> written; // the channel pages written, in cell order
    RetryBudget retries;
    int failedPages = 0;
    QString firstFailedPage;
    QString firstFailure;
};

ReportOutcome Report::write()
{
    if (options.htmlFile.isEmpty()) {
        fail(ReportFailureKind::MainPage, reportWithoutNameText());
        return ReportOutcome::MainPageFailed;
    }
    // One writer of the report at a time, from the sweep to the end of the burst.
    const QString lockFile = files.lockFile();
    const ReportLock::Taken taken = lock.take(lockFile, hooks ? hooks->lockWaitMs : ReportHooks().lockWaitMs,
                                              [this] { return cancelled(); });
    switch (taken) {
    case ReportLock::Busy:
        fail(ReportFailureKind::Busy, reportNotWrittenText(lockFile, reportBusyCause()));
        return ReportOutcome::Busy;
    case ReportLock::Failed:
        fail(ReportFailureKind::Lock,
             reportNotWrittenText(lockFile,
                                  lock.errorText().isEmpty() ? reportLockNotAFileCause() : lock.errorText()));
        return ReportOutcome::LockFailed;
    case ReportLock::Cancelled:
        return ReportOutcome::Cancelled;
    case ReportLock::Held:
    case ReportLock::Unavailable:
        break;
    }
    // Another report whose pages have this one's names writes over them under a lock of its own.
    const QVector<ReportFiles> sharing = files.reportsSharingNames();
    for (const ReportFiles &other : sharing)
        fail(ReportFailureKind::SharedNames, reportSharesNamesText(options.htmlFile, other.mainPage()),
             other.mainPage());
    sweepTemporaryFiles(files, lock.held(), QDateTime::currentDateTimeUtc(), sharing);
    // Without the main page's temporary file nothing is written.
    if (!main.open(files, -1))
        return mainPageFailed();
    // Said once the report has gone on without its lock.
    if (taken == ReportLock::Unavailable)
        fail(ReportFailureKind::NoLock, reportWithoutLockText(lockFile, lock.errorText()));

    QVector<int> numbers; // page number of each cell
    if (dbError) {
        if (!writePage(main, errorPageText(errorText, options)))
            return mainPageFailed();
    } else {
        cells = listedChannels(stations, options);
        numbers.fill(-1, cells.size());
        QString page;
        int next = 0;
        for (int position = 0; position < cells.size(); ++position) {
            if (cancelled())
                return ReportOutcome::Cancelled;
            auto file = std::make_unique<PageFile>();
            if (!file->open(files, next)) {
                channelPageFailed(*file);
                continue; // no link, the number passes to the next channel
            }
            page.resize(0);
            pages.appendChannelPage(page, cells.at(position));
            if (!writePage(*file, page)) {
                channelPageFailed(*file);
                continue;
            }
            numbers[position] = next++;
            written.push_back(std::move(file));
        }
        if (cancelled())
            return ReportOutcome::Cancelled;
        if (!writePage(main, pages.mainPage(stations, cells, numbers, files)))
            return mainPageFailed();
    }
    if (cancelled())
        return ReportOutcome::Cancelled;
    const ReportOutcome outcome = putInPlace(numbers);
    if (outcome == ReportOutcome::Written && failedPages > 0)
        fail(ReportFailureKind::ChannelPages,
             channelPagesNotWrittenText(failedPages, cells.size(), firstFailedPage, firstFailure));
    return outcome;
}

// One page put in place; a refused rename (a reader holding the page open, on Windows) is tried
// again while the burst's budget lasts.
Report::Put Report::put(PageFile &page)
{
    for (;;) {
        if (burstStopped())
            return Put::Stopped;
        waitBeforeRename(page.place());
        if (page.commit())
            return Put::Done;
        if (page.wasReplaced())
            return Put::Failed;
        if (!retries.wait(control ? &control->burstStopped : nullptr))
            return burstStopped() ? Put::Stopped : Put::Failed;
    }
}

// The burst of renames: the channel pages in cell order, then the main page. A channel page that
// cannot be renamed costs its own link only: its number stays used, so that every other page goes
// to the place its link names (the old page of that number stays, linked by no cell); the main
// page is then made again without that link.
ReportOutcome Report::putInPlace(QVector<int> &numbers)
{
    bool unlinked = false;
    std::size_t w = 0;
    for (int position = 0; position < numbers.size(); ++position) {
        if (numbers.at(position) < 0)
            continue;
        PageFile &page = *written.at(w++);
        switch (put(page)) {
        case Put::Done:
            break;
        case Put::Stopped:
            return ReportOutcome::BurstStopped;
        case Put::Failed:
            channelPageFailed(page);
            page.discard();
            numbers[position] = -1;
            unlinked = true;
            break;
        }
    }
    if (unlinked && !writePage(main, pages.mainPage(stations, cells, numbers, files)))
        return mainPageFailed();
    if (!main.close())
        return mainPageFailed();
    // The channel pages are in place now, so the old main page links pages of this report until
    // the new one is.
    switch (put(main)) {
    case Put::Done:
        return ReportOutcome::Written;
    case Put::Stopped:
        return ReportOutcome::BurstStopped;
    case Put::Failed:
        break;
    }
    main.discard();
    return mainPageFailed();
}

} // namespace

const ReportControl *currentReportControl()
{
    return writingControl;
}

void setNextTemporaryCount(quint64 count)
{
    temporaryCount = count - 1;
}

namespace {

ReportOutcome writeWithHooks(const QVector<StationEntry> &stations, bool dbError, const QString &errorText,
                             const ReportOptions &options, ReportControl *control, const ReportHooks *hooks)
{
    writingControl = control;
    Report report(stations, dbError, errorText, options, control, hooks);
    const ReportOutcome outcome = report.write();
    writingControl = nullptr;
    return outcome;
}

} // namespace

ReportOutcome writeReportPages(const QVector<StationEntry> &stations, bool dbError, const QString &errorText,
                               const ReportOptions &options, ReportControl *control)
{
    return writeWithHooks(stations, dbError, errorText, options, control, nullptr);
}

ReportOutcome writeReportPages(const QVector<StationEntry> &stations, bool dbError, const QString &errorText,
                               const ReportOptions &options, ReportControl *control, const ReportHooks &hooks)
{
    return writeWithHooks(stations, dbError, errorText, options, control, &hooks);
}

bool writeReport(const QVector<StationEntry> &stations, bool dbError, const QString &errorText,
                 const ReportOptions &options)
{
    return writeReportPages(stations, dbError, errorText, options) == ReportOutcome::Written;
}
