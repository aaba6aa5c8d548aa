/*
 * Describes each configuration key by its ini group, name, value form and default, and reads
 * values from a QSettings. A reader falls back to the default when a key is missing or its text
 * does not read as its form. keyTable is looked up by the enum value of a key, so its rows must
 * stand in the enum's order, which settingKeyInfo asserts. Every reader builds the "group/name"
 * path through settingPath, turns a present value into text with iniText and parses that text
 * itself, so a value QSettings typed and one typed by hand read alike.
 */
#include "settingskeys.h"

#include "appglobals.h"
#include "choices.h"

#include <QDir>
#include <QLocale>
#include <QSettings>
#include <QStringList>

namespace {

using T = SettingType;

// Keys, defaults and value forms as the file has always had them.
const QVector<SettingKeyInfo> keyTable = {
    {SettingKey::Odbc, "database", "odbc", T::Text, 0, "zrd"},
    {SettingKey::User, "database", "user", T::Text, 0, "zrd"},
    {SettingKey::Password, "database", "password", T::Text, 0, ""},
    {SettingKey::MinTray, "global", "min_tray", T::Flag, 0, nullptr},
    {SettingKey::CrHtml, "global", "crhtml", T::Flag, 0, nullptr},
    {SettingKey::HtmlFile, "global", "htmlfile", T::ProgramFile, 0, "zrd_statis.htm"},
    {SettingKey::AutoUpd, "global", "autoupd", T::Number, 15, nullptr},
    {SettingKey::AutoUpdUnit, "global", "autoupdunit", T::Number, MinutesUnit, nullptr},
    {SettingKey::Period, "global", "period", T::Number, 2, nullptr},
    {SettingKey::PeriodUnit, "global", "periodunit", T::Number, HoursUnit, nullptr},
    {SettingKey::MaxDxt, "global", "maxdxt", T::Number, 16, nullptr},
    {SettingKey::DxtUnit, "global", "dxtunit", T::Number, MinutesUnit, nullptr},
    {SettingKey::ViewType, "global", "viewtype", T::Number, LastCheckView, nullptr},
    {SettingKey::Scale, "global", "scale", T::Number, 100, nullptr},
    {SettingKey::Tab, "global", "tab", T::Number, TreePage, nullptr},
    {SettingKey::OnlyNoData, "global", "onlynodata", T::Flag, 0, nullptr},
    {SettingKey::WriteLog, "global", "writelog", T::Flag, 1, nullptr},
    {SettingKey::LogFile, "global", "logfile", T::ProgramFile, 0, "Perimonitor.log"},
    {SettingKey::LimiteLog, "global", "limitelog", T::Flag, 1, nullptr},
    {SettingKey::LogSize, "global", "logsize", T::Number, 300, nullptr},
    {SettingKey::ChColor, "global", "chcolor", T::Number, YellowWhenMixed, nullptr},
    {SettingKey::HtmHead, "global", "htmhead", T::Flag, 1, nullptr},
    {SettingKey::Clmn1, "global", "clmn1", T::Number, 1, nullptr},
    {SettingKey::Clmn2, "global", "clmn2", T::Number, 1, nullptr},
    {SettingKey::CGreen, "global", "c_green", T::Colour, 0, "#00FF00"},
    {SettingKey::CYellow, "global", "c_yellow", T::Colour, 0, "#FFFF00"},
    {SettingKey::CRed, "global", "c_red", T::Colour, 0, "#FF0000"},
    {SettingKey::CAzure, "global", "c_azure", T::Colour, 0, "#00FFFF"},
    {SettingKey::CGray, "global", "c_gray", T::Colour, 0, "#C0C0C0"},
};

// QSettings reads an unquoted comma-separated value as a string list; joining with "," gives the
// text back, so the list ["a", "b"] becomes "a,b".
QString iniText(const QVariant &value)
{
    if (value.type() == QVariant::StringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

} // namespace

const QVector<SettingKeyInfo> &settingKeys()
{
    return keyTable;
}

const SettingKeyInfo &settingKeyInfo(SettingKey key)
{
    // The enum value is the row index: Password, the third key, is row 2. A row out of enum order
    // fails this assert in a debug build, and otherwise hands a key another key's entry.
    const SettingKeyInfo &info = keyTable.at(static_cast<int>(key));
    Q_ASSERT(info.id == key);
    return info;
}

QString settingPath(SettingKey key)
{
    const SettingKeyInfo &info = settingKeyInfo(key);
    return QString::fromLatin1(info.group) + QLatin1Char('/') + QString::fromLatin1(info.name);
}

QVariant settingDefault(SettingKey key)
{
    const SettingKeyInfo &info = settingKeyInfo(key);
    switch (info.type) {
    case SettingType::Flag:
        return info.number != 0;
    case SettingType::Number:
        return info.number;
    case SettingType::ProgramFile:
        // LogFile's default is appDir joined directly to "Perimonitor.log"; no separator is added
        // here.
        return appDir + QString::fromLatin1(info.text);
    case SettingType::Text:
    case SettingType::Colour:
        break;
    }
    return QString::fromLatin1(info.text);
}

QString readSettingText(QSettings &s, SettingKey key)
{
    const QVariant v = s.value(settingPath(key));
    return v.isValid() ? iniText(v) : settingDefault(key).toString();
}

int readSettingNumber(QSettings &s, SettingKey key)
{
    const QVariant v = s.value(settingPath(key));
    if (!v.isValid())
        return settingDefault(key).toInt();
    // Also a value the settings class typed itself (@Variant): 7.5 or 2^40 is no int either.
    const QString text = iniText(v).trimmed();
    bool ok = false;
    // The default locale is tried first, then the C locale, so a number written in either form
    // reads; trimming lets " 15 " read as 15, while "300000000000" fails both parses and gives the
    // default.
    int n = QLocale().toInt(text, &ok);
    if (!ok)
        n = QLocale::c().toInt(text, &ok);
    return ok ? n : settingDefault(key).toInt();
}

bool readSettingFlag(QSettings &s, SettingKey key)
{
    const QVariant v = s.value(settingPath(key));
    if (!v.isValid())
        return settingDefault(key).toBool();
    const QString text = iniText(v).trimmed();
    // The words compare without regard to letter case, so "TRUE" and "False" read, while "yes" or
    // "2" fall through to the default.
    for (const char *word : {"true", "1"})
        if (text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return true;
    for (const char *word : {"false", "0"})
        if (text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return false;
    return settingDefault(key).toBool();
}

int readSettingIndex(QSettings &s, SettingKey key, int count)
{
    // With count 3 a stored 5 or -1 gives the key's default, which is returned without this range
    // check.
    const int index = readSettingNumber(s, key);
    return index >= 0 && index < count ? index : settingDefault(key).toInt();
}

QColor readSettingColour(QSettings &s, SettingKey key)
{
    const QColor colour(readSettingText(s, key));
    return colour.isValid() ? colour : QColor(settingDefault(key).toString());
}

void writeSetting(QSettings &s, SettingKey key, const QVariant &value)
{
    s.setValue(settingPath(key), value);
}

QString storedProgramPath(const QString &path)
{
    QString file = path;
    file.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // An empty path, an unknown appDir or a relative path comes back unchanged, backslashes
    // included, since path rather than file is returned.
    if (path.isEmpty() || appDir.isEmpty() || QDir::isRelativePath(file))
        return path;
    file = QDir::cleanPath(file);
    QString dir = QDir::cleanPath(appDir);
    // The trailing slash makes the prefix test match whole directories: with appDir "/opt/app" the
    // file "/opt/appdata/x.log" does not count as inside it.
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
#ifdef Q_OS_WIN
    const Qt::CaseSensitivity cs = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity cs = Qt::CaseSensitive;
#endif
    // Requiring file to be longer than dir leaves appDir itself out, so relative is never empty;
    // appDir "/opt/app/" and "/opt/app/logs/a.log" give "logs/a.log".
    if (file.size() <= dir.size() || !file.startsWith(dir, cs))
        return path;
    const QString relative = file.mid(dir.size());
    // Only a name that the reader takes back to the same file (not one it reads as absolute).
    return QDir::cleanPath(programFilePath(relative)).compare(file, cs) == 0 ? relative : path;
}
