#pragma once
// The log's window-free parts: the line format, the batching rule and the writing of one
// batch to the size-limited log file.

#include <QDateTime>
#include <QString>
#include <QStringList>

class QTextCodec;

// The text as one line of the log: each run of line breaks (CR, LF) with the blanks and tabs after
// it becomes one blank, and such a run at the end of the text is left out.
QString logEntryText(const QString &text);

// "hh:mm:ss dd.MM.yyyy #[app][level] text#" for the given local time, the text as logEntryText
// gives it.
QString logLine(const QDateTime &localTime, const QString &appName, char level, const QString &text);

// Lines wait for the flush timer up to this many; one more is written at once.
constexpr int logBatchLimit = 256;
// True when the pending lines are to be written now instead of 3 s after the last one.
bool logFlushAtOnce(int pendingCount);

// Messages of a failed batch (shown in the list only, never written to the file).
extern const char *const logOpenFailed;      // the log could not be opened
extern const char *const logCopyOpenFailed;  // the trimming copy could not be created
extern const char *const logReopenFailed2;   // the log could not be opened to copy its tail
extern const char *const logCopyWriteFailed; // the tail could not be written to the copy
extern const char *const logReplaceFailed;   // the copy could not take the log's place
extern const char *const logReopenFailed3;   // the trimmed log could not be opened again

// The copy a trimmed log is built in: the log's path with ".log" appended.
QString logCopyPath(const QString &logPath);

// Appends the pending lines, each with a line end, to the log file in codec. With limited set,
// first drops the oldest whole lines until the kept lines and the batch fit in limitKB x 1024
// (counting one character per pending character and line end); the kept tail is copied and the
// copy then replaces the log in one atomic step. Returns an empty text when the batch is in the
// file, else the message of the step that failed; on failure the old log stays as it was.
QString writeLogBatch(const QString &logPath, bool limited, int limitKB, const QStringList &pending,
                      QTextCodec *codec);
