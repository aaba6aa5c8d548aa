// Which file: the volume's serial number and the file index, by GetFileInformationByHandle.
#include "fileidentity.h"

#include "winapi.h"

#include <io.h>

namespace {

FileIdentity identityOf(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION info;
    FileIdentity identity;
    if (file == INVALID_HANDLE_VALUE || GetFileType(file) != FILE_TYPE_DISK
        || !GetFileInformationByHandle(file, &info))
        return identity;
    identity.volume = info.dwVolumeSerialNumber;
    identity.index = (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    identity.valid = !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
    return identity;
}

} // namespace

FileIdentity openFileIdentity(int descriptor)
{
    if (descriptor < 0)
        return FileIdentity();
    return identityOf(reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)));
}

FileIdentity regularFileAt(const QString &path)
{
    // Attributes alone, every sharing allowed: a reader of the file is not disturbed. A reparse
    // point (a symbolic link, a junction) at the place is opened itself, not followed.
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE file = CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), FILE_READ_ATTRIBUTES, share,
                              nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return FileIdentity();
    const FileIdentity identity = identityOf(file);
    CloseHandle(file);
    return identity;
}
