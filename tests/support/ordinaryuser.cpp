/*
 * Forks a child that runs a callback and writes its bytes into a pipe, while the parent reads them
 * until end of file or a deadline and then reaps the child. runAsOrdinaryUser wraps the callback
 * so a root child drops to ids 65534 first.
 */
#include "ordinaryuser.h"

#ifdef Q_OS_UNIX
#include <QElapsedTimer>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

QByteArray runInChild(const std::function<QByteArray()> &run, int timeoutMs)
{
    int fds[2];
    if (pipe(fds) != 0)
        return "no pipe";
    const pid_t child = fork();
    if (child < 0)
        return "no fork";
    if (child == 0) {
        ::close(fds[0]);
        const QByteArray out = run();
        const ssize_t written = ::write(fds[1], out.constData(), size_t(out.size()));
        // _exit skips the exit handlers and stdio flushing copied from the parent; a short write
        // exits 1, which the parent reports as "child failed".
        _exit(written == out.size() ? 0 : 1);
    }
    ::close(fds[1]);
    QByteArray seen;
    bool timedOut = false;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        pollfd readable{fds[0], POLLIN, 0};
        // The deadline is shared across reads: with 5000 ms and 1200 elapsed, poll waits 3800;
        // clamping to 0 keeps poll from waiting for ever on -1.
        const int left = int(qMax<qint64>(0, timeoutMs - waited.elapsed()));
        const int ready = ::poll(&readable, 1, left);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            timedOut = true;
            break;
        }
        char buffer[512];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        // End of file comes only because the parent closed its write end above.
        if (n <= 0)
            break;
        seen.append(buffer, int(n));
    }
    ::close(fds[0]);
    if (timedOut)
        ::kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    if (timedOut)
        return "timed out";
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seen : "child failed: " + seen;
}

QByteArray runAsOrdinaryUser(const QString &folder, const std::function<QByteArray()> &run, int timeoutMs)
{
    return runInChild(
        [&folder, &run]() -> QByteArray {
            // The group goes first, because after setuid a non-root process could no longer change
            // it.
            if (geteuid() != 0 || (setgid(65534) == 0 && setuid(65534) == 0))
                return access(QFile::encodeName(folder).constData(), X_OK) == 0 ? run() : "unreachable";
            return "setuid failed";
        },
        timeoutMs);
}
#endif
