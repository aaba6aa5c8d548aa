// A second name by link(2), a process by kill(2) with no signal, room by posix_fallocate(3).
#include "configkeep.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

QString linkSecondName(const QString &path, const QString &secondName)
{
    if (::link(QFile::encodeName(path).constData(), QFile::encodeName(secondName).constData()) == 0)
        return QString();
    return qt_error_string(errno);
}

bool processHasEnded(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

QString takeRoom(QFile &file, qint64 bytes)
{
    // posix_fallocate gives its error as its result, errno stays as it was.
    const int error = ::posix_fallocate(file.handle(), 0, off_t(bytes));
    return error == 0 ? QString() : qt_error_string(error);
}
