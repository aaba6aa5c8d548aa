// The main window's tests start as the program does, then give each window a program
// directory of its own (ProgramDir): the window reads and writes its ini file and log there.
// The ODBC configuration is private and names no data source, so a refresh that starts fails
// at once.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

#include "appglobals.h"
#include "programdir.h"
#include "startup.h"

// Once per test program, before any window exists: what main does, then a private ODBC world.
inline void startTestProgram(QTemporaryDir &odbcDir)
{
    Q_INIT_RESOURCE(perimonitor);
    startUp();
    writeFileBytes(odbcDir.filePath("odbcinst.ini"), QByteArray());
    writeFileBytes(odbcDir.filePath("odbc.ini"), QByteArray());
    writeFileBytes(odbcDir.filePath("user-odbc.ini"), QByteArray());
    qputenv("ODBCSYSINI", QFile::encodeName(odbcDir.path()));
    qputenv("ODBCINI", QFile::encodeName(odbcDir.filePath("user-odbc.ini")));
}
