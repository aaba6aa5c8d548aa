#include "endrequests.h"

#include <QSocketNotifier>

#ifndef Q_OS_WIN
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// [0]: the handler's end, [1]: the event loop's.
int requestSockets[2] = {-1, -1};
const int endSignals[] = {SIGTERM, SIGINT, SIGHUP};
bool caught[3] = {false, false, false};
// Set by the first request the handler hears. The event loop may never read it (its thread held
// in a blocking call: a save stuck opening a FIFO, a hung network file system), so a further
// request is not left to it.
std::atomic<bool> requestHeard{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

// Runs in whatever thread the signal reaches: only calls that are safe there. A full socket
// drops the byte; a request is already waiting then.
void onEndSignal(int number)
{
    const int savedErrno = errno;
    if (requestHeard.exchange(true)) {
        // The signal's default: blocked while its handler runs, it ends the program as the
        // handler returns.
        ::signal(number, SIG_DFL);
        ::raise(number);
        errno = savedErrno;
        return;
    }
    const char byte = char(number);
    const ssize_t written = ::write(requestSockets[0], &byte, 1);
    (void)written;
    errno = savedErrno;
}

} // namespace

EndRequests::EndRequests(QObject *parent) : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, requestSockets) != 0)
        return;
    for (const int fd : requestSockets)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    notifier = new QSocketNotifier(requestSockets[1], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &EndRequests::readRequests);

    requestHeard = false;
    struct sigaction action = {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i) {
        struct sigaction before = {};
        if (::sigaction(endSignals[i], nullptr, &before) != 0 || before.sa_handler == SIG_IGN)
            continue;
        caught[i] = ::sigaction(endSignals[i], &action, nullptr) == 0;
    }
}

EndRequests::~EndRequests()
{
    release();
    delete notifier;
    notifier = nullptr;
    for (int &fd : requestSockets) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void EndRequests::release()
{
    for (int i = 0; i < 3; ++i) {
        if (caught[i])
            ::signal(endSignals[i], SIG_DFL);
        caught[i] = false;
    }
}

void EndRequests::readRequests()
{
    char bytes[16];
    ssize_t n = 0;
    while ((n = ::read(requestSockets[1], bytes, sizeof bytes)) > 0)
        for (ssize_t i = 0; i < n; ++i)
            emit requested(static_cast<unsigned char>(bytes[i]));
}

#else

EndRequests::EndRequests(QObject *parent) : QObject(parent) {}

EndRequests::~EndRequests() = default;

void EndRequests::release() {}

void EndRequests::readRequests() {}

#endif
