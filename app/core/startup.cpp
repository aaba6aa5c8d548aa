#include "startup.h"

#include "appglobals.h"
#include "files.h"
#include "formatsettings.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTextCodec>

QString twentyFourHourFormat(const QString &format)
{
    QString hours = format;
    hours.replace(QLatin1Char('h'), QLatin1Char('H'));
    const QChar H(QLatin1Char('H'));
    const int n = hours.size();
    QString result;
    result.reserve(n + 4);
    for (int i = 0; i < n; ++i) {
        const QChar c = hours.at(i);
        const bool lone = c == H && (i == 0 || hours.at(i - 1) != H) && (i == n - 1 || hours.at(i + 1) != H);
        result += c;
        if (lone)
            result += H;
    }
    return result;
}

void startUp()
{
    QCoreApplication::setApplicationName(QStringLiteral("Perimonitor"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0"));
    QCoreApplication::setOrganizationName(QStringLiteral("OZMIK"));

    fileCodec = QTextCodec::codecForName("windows-1251");
    // String literals and translated texts are UTF-8 already. The 8-bit local code page is
    // windows-1251 only on Windows: elsewhere it also names files on disk, which must stay UTF-8;
    // the files of the program set fileCodec on their own streams.
#ifdef Q_OS_WIN
    QTextCodec::setCodecForLocale(fileCodec);
#endif

    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    QLocale::setDefault(locale);

    localeFormat.shortTimeFormat = twentyFourHourFormat(localeFormat.shortTimeFormat);

    appDir = QCoreApplication::applicationDirPath();
    addTrailingSlash(appDir);
}
