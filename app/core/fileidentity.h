#pragma once
// Which file an open file or a name is, so that a name can be checked to be still the file that
// was made through a descriptor before the name is used again: anyone who may write into the
// folder can put another file, or a link, at the name meanwhile. The code of each system is in
// fileidentity_unix.cpp and fileidentity_win.cpp.

#include <QString>

struct FileIdentity
{
    quint64 volume = 0; // the device, or the volume's serial number
    quint64 index = 0;  // the inode, or the file index
    bool valid = false;
};

inline bool operator==(const FileIdentity &a, const FileIdentity &b)
{
    return a.valid && b.valid && a.volume == b.volume && a.index == b.index;
}
inline bool operator!=(const FileIdentity &a, const FileIdentity &b)
{
    return !(a == b);
}

// The file open on descriptor (a descriptor as QFile::handle gives it); invalid when the system
// does not say.
FileIdentity openFileIdentity(int descriptor);
// The regular file that stands at path, a link at the place not followed: invalid when nothing
// stands there, or a symbolic link (a reparse point), a folder or anything else but a regular file.
FileIdentity regularFileAt(const QString &path);
