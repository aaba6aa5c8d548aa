/*
 * Small file-system and environment helpers over Qt: recreating a file, handling trailing slashes
 * and splitting paths, reading one variable from the process environment list, listing a directory
 * and emptying one recursively.
 */
#include "files.h"

#include <QFileInfo>
#include <QProcess>

bool recreateFile(QFile &file, bool text)
{
    // The file is removed first so that opening never keeps old content; a file that does not
    // exist counts as removed.
    if (file.exists() && !file.remove())
        return false;
    QIODevice::OpenMode mode = QIODevice::WriteOnly;
    if (text)
        mode |= QIODevice::Text;
    return file.open(mode);
}

void addTrailingSlash(QString &path)
{
    if (path.isEmpty())
        return;
    const QChar last = path.at(path.size() - 1);
    if (last != QLatin1Char('/') && last != QLatin1Char('\\'))
        path += QLatin1Char('/');
}

QString splitPath(const QString &path, QString *dir)
{
    const QFileInfo info(path);
    if (dir) {
        *dir = info.path();
        addTrailingSlash(*dir);
    }
    return info.fileName();
}

QString environmentVariable(const QString &name, bool *environmentRead)
{
    if (environmentRead)
        *environmentRead = true;
    // environmentRead is set to true up front and reset only here, when QProcess returns no
    // entries at all.
    const QStringList environment = QProcess::systemEnvironment();
    if (environment.isEmpty()) {
        if (environmentRead)
            *environmentRead = false;
        return QString();
    }
    // Scanning from the end makes the last entry with a matching name win, e.g. "Path=a" followed
    // by "PATH=b" gives b.
    for (int i = environment.size() - 1; i >= 0; --i) {
        const QString &entry = environment.at(i);
        const int eq = entry.indexOf(QLatin1Char('='));
        if (eq < 0) {
            // An entry without '=' that equals the name ends the search with an empty value.
            if (entry.compare(name, Qt::CaseInsensitive) == 0)
                return QString();
            continue;
        }
        if (entry.leftRef(eq).compare(name, Qt::CaseInsensitive) == 0)
            return entry.mid(eq + 1);
    }
    return QString();
}

QString windowsDirectory()
{
    QString dir = environmentVariable(QStringLiteral("windir"), nullptr);
    if (dir.isEmpty())
        return dir;
    // E.g. C:\Windows becomes C:/Windows/.
    dir.replace(QLatin1Char('\\'), QLatin1Char('/'));
    addTrailingSlash(dir);
    return dir;
}

void listDirectory(const QString &dir, QStringList &out, bool fullPaths, QDir::Filters filters)
{
    out.clear();
    // QDir's list replaces the cleared one; with fullPaths, dir and '/' are joined as they stand,
    // even when dir already ends in a separator.
    out = QDir(dir).entryList(QStringList(QStringLiteral("*.*")), filters, listSortFlags);
    if (fullPaths) {
        for (QString &entry : out)
            entry = dir + QLatin1Char('/') + entry;
    }
}

bool removeDirectoryContents(const QString &path)
{
    QDir dir(path);
    // Hidden and system entries too: leaving them would report an emptied directory that is not.
    dir.setFilter(dir.filter() | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    const QFileInfoList entries = dir.entryInfoList();
    for (const QFileInfo &entry : entries) {
        const QString name = path + QLatin1Char('/') + entry.fileName();
        // QDir resolves a relative name against its own directory, so it is given the entry's
        // absolute path: name would point below path a second time when path is relative.
        if (entry.isDir() && !entry.isSymLink()) {
            // A subdirectory is emptied first, because rmdir removes only an empty directory.
            if (!removeDirectoryContents(name) || !dir.rmdir(entry.absoluteFilePath()))
                return false;
        } else if (!dir.remove(entry.absoluteFilePath())) {
            return false;
        }
    }
    return true;
}
