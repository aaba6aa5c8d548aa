#pragma once
// Files, paths, the process environment and directory listing.

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

// Directory-listing constants; every unit that includes this header has its own copies.
static const QDir::Filters allEntriesFilter = QDir::AllEntries | QDir::Hidden | QDir::System
                                              | QDir::NoDotAndDotDot;
static const QDir::Filters filesFilter = QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
static const QDir::SortFlags listSortFlags = QDir::Name | QDir::DirsFirst | QDir::IgnoreCase;

// Removes an existing file and opens it write-only (as text when text is set), so it starts
// empty. False when the file cannot be removed (it is not opened then) or cannot be opened.
bool recreateFile(QFile &file, bool text);

// Appends '/' to a non-empty path that ends in neither '/' nor '\'.
void addTrailingSlash(QString &path);

// The file name of path; dir, when given, receives its directory with a trailing '/'.
QString splitPath(const QString &path, QString *dir);

// Value of an environment variable, its name matched ignoring case (the last match wins);
// empty when it is not set. environmentRead, when given, tells whether an environment was there.
QString environmentVariable(const QString &name, bool *environmentRead);

// The "windir" directory with '/' separators and a trailing '/'; empty when not set.
QString windowsDirectory();

// The entries of dir matching "*.*" under filters, sorted by listSortFlags; with fullPaths
// each is prefixed with dir and '/'.
void listDirectory(const QString &dir, QStringList &out, bool fullPaths, QDir::Filters filters);

// Deletes everything inside a directory, hidden and system entries included; the directory stays.
// A link to a directory is removed, never followed. Stops at the first failure and gives false.
bool removeDirectoryContents(const QString &path);
