#include "settingskeys.h"

#include "appglobals.h"

#include <QDir>

QString storedProgramPath(const QString &path)
{
    QString file = path;
    file.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.isEmpty() || appDir.isEmpty() || QDir::isRelativePath(file))
        return path;
    file = QDir::cleanPath(file);
    QString dir = QDir::cleanPath(appDir);
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
#ifdef Q_OS_WIN
    const Qt::CaseSensitivity cs = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity cs = Qt::CaseSensitive;
#endif
    if (file.size() <= dir.size() || !file.startsWith(dir, cs))
        return path;
    const QString relative = file.mid(dir.size());
    // Only a name that the reader takes back to the same file (not one it reads as absolute).
    return QDir::cleanPath(programFilePath(relative)).compare(file, cs) == 0 ? relative : path;
}
