// Choice lists of data sources: ODBC data-source names and Oracle net service names (the combo
// boxes filled with either list are the widget helpers', in sourcecombos.h).
#pragma once

#include <QString>
#include <QStringList>

// Heading lines of the ODBC source list; consumers treat them as unselectable separators.
extern const QString odbcUserHeading;   // "--------------- ПОЛЬЗОВАТЕЛЬСКИЕ ---------------"
extern const QString odbcSystemHeading; // "--------------- СИСТЕМНЫЕ ---------------"

// Replaces `out` with the ODBC data sources: for each scope that has any, its heading followed by
// its names sorted ascending (case-sensitive); user sources first, then system sources.
void odbcSourceList(QStringList &out);

// Replaces `out` with the net service names (aliases) of every Oracle home, sorted ascending.
// A home whose tnsnames.ora cannot be read leaves the whole list empty.
void oracleAliasList(QStringList &out);

// Names that the given tnsnames.ora defines, in file order; false when the file cannot be opened.
bool readTnsAliases(const QString &fileName, QStringList &aliases);
