#include "reportjob.h"

#include <QThread>

bool sameReportInput(const ReportInput &a, const ReportInput &b)
{
    return a.generation == b.generation && a.options == b.options;
}

struct ReportRunner::Job
{
    ReportInput input;
    ReportControl control;
    ReportOutcome outcome = ReportOutcome::Cancelled;
};

ReportRunner::ReportRunner(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<ReportResult>();
}

ReportRunner::~ReportRunner()
{
    if (thread)
        finishAtClose(0);
}

bool ReportRunner::isRunning() const
{
    return thread != nullptr;
}

const ReportInput *ReportRunner::runningInput() const
{
    return thread ? &job->input : nullptr;
}

bool ReportRunner::start(const ReportInput &input)
{
    if (thread)
        return false;
    job = std::make_shared<Job>();
    job->input = input;
    job->control.beforeWrite = beforeWrite;
    job->control.beforeRename = beforeRename;
    // The thread holds the job too, so that one left running at close keeps what it reads.
    const std::shared_ptr<Job> held = job;
    thread = QThread::create([held] {
        const ReportInput &in = held->input;
        held->outcome = writeReportPages(in.stations, in.dbError, in.errorText, in.options, &held->control);
    });
    connect(thread, &QThread::finished, this, &ReportRunner::takeResult);
    thread->start();
    return true;
}

void ReportRunner::cancel()
{
    if (thread)
        job->control.cancelled = true;
}

void ReportRunner::takeResult()
{
    if (!thread || !thread->isFinished())
        return;
    thread->wait();
    delete thread;
    thread = nullptr;
    ReportResult result{job->input, job->outcome};
    job.reset();
    emit finished(result);
}

ReportClose ReportRunner::finishAtClose(int waitMs)
{
    if (!thread)
        return ReportClose::Idle;
    ReportClose how = ReportClose::Finished;
    if (!thread->wait(waitMs)) {
        // Still writing its temporary files: it stops at the next page. In its renames: they go on.
        job->control.cancelled = true;
        if (!thread->wait(waitMs)) {
            job->control.burstStopped = true;
            if (!thread->wait(waitMs)) {
                // It answers nothing (a write that never returns): left running on its own.
                thread->disconnect(this);
                thread = nullptr;
                job.reset();
                return ReportClose::Abandoned;
            }
        }
        how = job->outcome == ReportOutcome::Cancelled      ? ReportClose::Cancelled
              : job->outcome == ReportOutcome::BurstStopped ? ReportClose::BurstStopped
                                                            : ReportClose::Finished;
    }
    disconnect(thread, nullptr, this, nullptr);
    delete thread;
    thread = nullptr;
    job.reset();
    return how;
}
