// Which file: the device and the inode, by fstat(2) and lstat(2).
#include "fileidentity.h"

#include <QFile>

#include <sys/stat.h>

namespace {

FileIdentity identityOf(const struct stat &status)
{
    FileIdentity identity;
    identity.volume = quint64(status.st_dev);
    identity.index = quint64(status.st_ino);
    // Valid only for a regular file: a folder, a device or a link gives an identity that never
    // compares equal, since operator== needs both sides valid.
    identity.valid = S_ISREG(status.st_mode);
    return identity;
}

} // namespace

FileIdentity openFileIdentity(int descriptor)
{
    struct stat status;
    if (descriptor < 0 || ::fstat(descriptor, &status) != 0)
        return FileIdentity();
    return identityOf(status);
}

FileIdentity regularFileAt(const QString &path)
{
    struct stat status;
    // lstat reports a link itself, not its target, so a link at path comes out invalid.
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return FileIdentity();
    return identityOf(status);
}
