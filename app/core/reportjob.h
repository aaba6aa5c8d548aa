#pragma once
// The report after a refresh, written on a thread of its own. A job holds all it is made of:
// the tree (an implicitly shared copy), the error state and text, the options as the widgets
// showed them when it started, and the generation number of the tree. The window only starts
// jobs and takes their results.

#include "htmlreport.h"

#include <QMetaType>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

class QThreadPool;
struct ReportHooks;

struct ReportInput
{
    QVector<StationEntry> stations;
    bool dbError = false;
    QString errorText;
    ReportOptions options;
    quint64 generation = 0; // of the tree: a refresh makes a new one
};

// Both make the same report: the same tree generation (which carries the error state and
// text) and the same options.
bool sameReportInput(const ReportInput &a, const ReportInput &b);

struct ReportResult
{
    ReportInput input;
    ReportOutcome outcome = ReportOutcome::Cancelled;
    QVector<ReportFailure> failures; // what could not be written, with the log lines
};
Q_DECLARE_METATYPE(ReportResult)

// How a job still running at close ended.
enum class ReportClose {
    Idle,         // none was running
    Finished,     // it ended within the first wait, or completed its renames in the second
    Cancelled,    // it was still writing its temporary files: they are gone, the old report is whole
    BurstStopped, // its renames outlasted the second wait and stopped between two of them
    Abandoned,    // it answered neither: left running, cut off from the runner
};

// Runs one job at a time on a thread of its own, the same thread for every job.
class ReportRunner : public QObject
{
    Q_OBJECT

public:
    explicit ReportRunner(QObject *parent = nullptr);
    ~ReportRunner() override; // a job still running is waited for as at close, with no bound left

    bool isRunning() const;
    // The running job's input; null when none runs.
    const ReportInput *runningInput() const;
    // Starts a job on input; false (and nothing starts) while another runs.
    bool start(const ReportInput &input);
    // Lets the running job stop before its renames.
    void cancel();
    // At close: waits up to waitMs for the running job; then cancels it while it writes its
    // temporary files, or lets its burst of renames go on within another waitMs and then stops
    // it between two renames. Twice waitMs at the most. Emits nothing; the result of a job that
    // ended goes to ended, when given.
    ReportClose finishAtClose(int waitMs, ReportResult *ended = nullptr);

signals:
    // A job ended; delivered queued in the runner's thread.
    void finished(const ReportResult &result);

private:
    friend ReportHooks &reportRunnerHooks(ReportRunner &runner); // reportjob_p.h
    struct Job;
    void takeResult(Job *ended);
    void release();
    std::shared_ptr<Job> job;
    std::unique_ptr<ReportHooks> testHooks;
    QThreadPool *pool = nullptr;      // one thread
    QThreadPool *abandoned = nullptr; // the pool of a job left running at close
};

// Which failures of the report's jobs to log: each kind once per spell, the spell of a kind
// ending with a report written without it. A lasting failure (a read-only folder, a copy that
// always holds the lock) would otherwise log at every cycle, and one kind in a spell must not
// keep another quiet. The spell of SharedNames names each other report once: one that begins to
// share names during the spell is named too.
class ReportFailureLog
{
public:
    // The lines to log for a job that ended so.
    QStringList take(ReportOutcome outcome, const QVector<ReportFailure> &failures);

private:
    unsigned inSpell = 0;  // a bit per ReportFailureKind
    QSet<QString> sharing; // the other reports named in the spell of SharedNames
};
