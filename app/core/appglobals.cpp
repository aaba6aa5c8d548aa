/*
 * Defines the start-up globals and resolves settings paths.
 */
#include "appglobals.h"

#include <QDir>

QString appDir;
QTextCodec *fileCodec = nullptr;

QString programFilePath(const QString &path)
{
    if (path.isEmpty())
        return path;
    QString probe = path;
    // The separators are changed only for the check; the returned text keeps its own.
    probe.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!QDir::isRelativePath(probe))
        return path;
    return appDir + path;
}
