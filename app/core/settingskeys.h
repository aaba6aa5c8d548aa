#pragma once
// The keys of the configuration file "Perimonitor.ini" and the forms their values take there.
// The load and both saves name every key through this one table, so that the two directions
// cannot drift apart. The window geometry's keys belong to its own routines.

#include <QColor>
#include <QString>
#include <QVariant>
#include <QVector>

class QSettings;

enum class SettingKey {
    // group database
    Odbc,
    User,
    Password,
    // group global
    MinTray,
    CrHtml,
    HtmlFile,
    AutoUpd,
    AutoUpdUnit,
    Period,
    PeriodUnit,
    MaxDxt,
    DxtUnit,
    ViewType,
    Scale,
    Tab,
    OnlyNoData,
    WriteLog,
    LogFile,
    LimiteLog,
    LogSize,
    ChColor,
    HtmHead,
    Clmn1,
    Clmn2,
    CGreen,
    CYellow,
    CRed,
    CAzure,
    CGray,
};

enum class SettingType { Text, Flag, Number, Colour, ProgramFile };

struct SettingKeyInfo
{
    SettingKey id;
    const char *group;
    const char *name;
    SettingType type;
    int number;       // the default of a flag (0 or 1) or a number
    const char *text; // the default of a text or a colour; of a program file, its name in appDir
};

// Every key, in the order of the table above.
const QVector<SettingKeyInfo> &settingKeys();
const SettingKeyInfo &settingKeyInfo(SettingKey key);
// "group/name", as the settings class addresses the key.
QString settingPath(SettingKey key);
// The value a missing key reads as; a program file's is its path in appDir.
QVariant settingDefault(SettingKey key);

// Reads of a key, with its default when the file lacks it. A text that the settings class reads
// as a list (an unquoted comma in a hand-written file) is joined back with "," as it stood.
QString readSettingText(QSettings &s, SettingKey key);
// A value that does not read as its type reads as the default: a number that is no int (a
// fraction, an exponent, one past the int range, a text), a flag other than true, false, 1 or
// 0 in any letter case. A number outside what its widget allows is the widget's to clamp.
int readSettingNumber(QSettings &s, SettingKey key);
bool readSettingFlag(QSettings &s, SettingKey key);
// A list position outside 0 .. count - 1 reads as the default.
int readSettingIndex(QSettings &s, SettingKey key, int count);
// A name that names no colour reads as the default.
QColor readSettingColour(QSettings &s, SettingKey key);
void writeSetting(QSettings &s, SettingKey key, const QVariant &value);

// A report or log path as the ini file keeps it: a path inside the program's directory is
// written relative to it (the file name alone for a file directly in it), so that a copy of the
// directory keeps to its own files; any other path, and a relative one, as it stands.
QString storedProgramPath(const QString &path);
