// A second name by CreateHardLinkW, a process by its handle, room by the file's size set.
#include "configkeep.h"

#include "winapi.h"

#include <QFile>

QString linkSecondName(const QString &path, const QString &secondName)
{
    if (CreateHardLinkW(reinterpret_cast<const wchar_t *>(secondName.utf16()),
                        reinterpret_cast<const wchar_t *>(path.utf16()), nullptr))
        return QString();
    return qt_error_string(int(GetLastError()));
}

bool processHasEnded(qint64 pid)
{
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, DWORD(pid));
    if (!process)
        return GetLastError() == ERROR_INVALID_PARAMETER; // no process has that id
    const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

QString takeRoom(QFile &file, qint64 bytes)
{
    // Setting the end of a file allocates its room on the file systems of Windows.
    return file.resize(bytes) ? QString() : file.errorString();
}
