#include "reportjob.h"

#include "htmlreport_p.h"
#include "reportjob_p.h"

#include <QDeadlineTimer>
#include <QThreadPool>

#include <mutex>
#include <thread>

bool sameReportInput(const ReportInput &a, const ReportInput &b)
{
    return a.generation == b.generation && a.options == b.options;
}

struct ReportRunner::Job
{
    ReportInput input;
    ReportControl control;
    ReportHooks hooks;
    ReportOutcome outcome = ReportOutcome::Cancelled;
    // Whom the job's end is told, until the runner lets the job go.
    std::mutex lock;
    ReportRunner *receiver = nullptr;
};

// One thread that stays: its memory stays with it from one report to the next (a thread made for
// each report started every report on cold memory, which cost about as much as the writing).
ReportRunner::ReportRunner(QObject *parent)
    : QObject(parent), testHooks(std::make_unique<ReportHooks>()), pool(new QThreadPool)
{
    qRegisterMetaType<ReportResult>();
    pool->setMaxThreadCount(1);
    pool->setExpiryTimeout(-1);
}

ReportRunner::~ReportRunner()
{
    if (job)
        finishAtClose(0);
    delete pool;
    // A job that answers nothing still runs on it: the pool goes once the job ends.
    if (abandoned) {
        QThreadPool *left = abandoned;
        std::thread([left] {
            left->waitForDone();
            delete left;
        }).detach();
    }
}

ReportHooks &reportRunnerHooks(ReportRunner &runner)
{
    return *runner.testHooks;
}

bool ReportRunner::isRunning() const
{
    return job != nullptr;
}

const ReportInput *ReportRunner::runningInput() const
{
    return job ? &job->input : nullptr;
}

bool ReportRunner::start(const ReportInput &input)
{
    if (job || !pool)
        return false;
    job = std::make_shared<Job>();
    job->input = input;
    job->hooks = *testHooks;
    job->receiver = this;
    // The pool's thread holds the job too, so that one left running at close keeps what it reads.
    const std::shared_ptr<Job> held = job;
    pool->start([held] {
        const ReportInput &in = held->input;
        held->outcome = writeReportPages(in.stations, in.dbError, in.errorText, in.options, &held->control,
                                         held->hooks);
        std::lock_guard<std::mutex> hold(held->lock);
        if (held->receiver)
            QMetaObject::invokeMethod(
                held->receiver, [receiver = held->receiver, held] { receiver->takeResult(held.get()); },
                Qt::QueuedConnection);
    });
    return true;
}

void ReportRunner::cancel()
{
    if (job)
        job->control.cancelled = true;
}

void ReportRunner::release()
{
    std::lock_guard<std::mutex> hold(job->lock);
    job->receiver = nullptr;
}

void ReportRunner::takeResult(Job *ended)
{
    if (!job || job.get() != ended)
        return; // taken already, at close
    release();
    ReportResult result{job->input, job->outcome, job->control.failures};
    job.reset();
    emit finished(result);
}

ReportClose ReportRunner::finishAtClose(int waitMs, ReportResult *ended)
{
    if (!job)
        return ReportClose::Idle;
    ReportClose how = ReportClose::Finished;
    if (!pool->waitForDone(waitMs)) {
        // Still writing its temporary files: it stops at the next page. In its renames: they go on
        // until the last tenth of the further wait, which is left for the rename in hand once it
        // is told to stop, so that the close waits twice waitMs at the most.
        job->control.cancelled = true;
        const QDeadlineTimer further(waitMs);
        if (!pool->waitForDone(waitMs - waitMs / 10)) {
            job->control.burstStopped = true;
            if (!pool->waitForDone(int(further.remainingTime()))) {
                // It answers nothing (a write that never returns): left running on its own.
                release();
                job.reset();
                abandoned = pool;
                pool = nullptr;
                return ReportClose::Abandoned;
            }
        }
        how = job->outcome == ReportOutcome::Cancelled      ? ReportClose::Cancelled
              : job->outcome == ReportOutcome::BurstStopped ? ReportClose::BurstStopped
                                                            : ReportClose::Finished;
    }
    if (ended)
        *ended = ReportResult{job->input, job->outcome, job->control.failures};
    release();
    job.reset();
    return how;
}

QStringList ReportFailureLog::take(ReportOutcome outcome, const QVector<ReportFailure> &failures)
{
    unsigned met = 0;
    QStringList lines;
    for (const ReportFailure &failure : failures) {
        const unsigned bit = 1u << unsigned(failure.kind);
        met |= bit;
        if (failure.text.isEmpty())
            continue;
        if (failure.kind == ReportFailureKind::SharedNames) {
            if (sharing.contains(failure.other))
                continue;
            sharing.insert(failure.other);
        } else if (inSpell & bit) {
            continue;
        }
        inSpell |= bit;
        lines << failure.text;
    }
    if (outcome == ReportOutcome::Written)
        inSpell &= met;
    if (!(inSpell & (1u << unsigned(ReportFailureKind::SharedNames))))
        sharing.clear();
    return lines;
}
