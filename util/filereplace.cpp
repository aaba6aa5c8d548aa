/*
 * Replaces one file with another by a single rename: MoveFileExW with replace-existing on Windows,
 * and std::rename on the encoded file names elsewhere.
 */
#include "filereplace.h"

#include "winapi.h"

#include <QFile>

#ifndef Q_OS_WIN
#include <cstdio>
#endif

bool replaceFile(const QString &from, const QString &to, bool writeThrough)
{
#ifdef Q_OS_WIN
    DWORD flags = MOVEFILE_REPLACE_EXISTING;
    if (writeThrough)
        flags |= MOVEFILE_WRITE_THROUGH;
    return MoveFileExW(reinterpret_cast<const wchar_t *>(from.utf16()),
                       reinterpret_cast<const wchar_t *>(to.utf16()), flags)
           != 0;
#else
    // The write-through flag has no counterpart here.
    Q_UNUSED(writeThrough);
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#endif
}
