#pragma once
// The log lines of a report that could not be written, or not all of it: every such text is
// made here.

#include <QString>
#include <QStringList>

// "Отчёт HTML не записан: FILE: CAUSE" (the cause "неизвестная ошибка" when none is known).
QString reportNotWrittenText(const QString &file, const QString &cause);
// No report name is set.
QString reportWithoutNameText();
// The cause of a report not written while another writer holds its lock.
QString reportBusyCause();
// The cause of a lock file that stands but is no plain file.
QString reportLockNotAFileCause();
// The cause of a page not put in place because its temporary file's name stood for another file,
// or a link, by the time of its rename.
QString reportTemporaryReplacedCause();
// The report goes on without the writers' lock: the file system has none, or the lock file
// cannot be made.
QString reportWithoutLockText(const QString &lockFile, const QString &cause);
// The report's pages share names with those of another report (its main page).
QString reportSharesNamesText(const QString &file, const QString &other);
// failed of total channel pages could not be written; the first of them and its cause.
QString channelPagesNotWrittenText(int failed, int total, const QString &firstFile, const QString &cause);

// At close: a job cancelled before its renames, one whose renames were stopped, one abandoned.
QString reportCancelledAtCloseText();
QString reportBurstStoppedAtCloseText();
QString reportAbandonedAtCloseText();
