// A real main window for the tray and settings-dialog tests: start-up as the program does it,
// a private ODBC configuration, and a program directory of its own whose ini file names a
// data source that does not exist, so the window's first refresh fails at once.
#pragma once

#include <QtTest>

#include "appglobals.h"
#include "mainu.h"
#include "odbcenv.h"
#include "programdir.h"
#include "startup.h"

struct TrayFixture
{
    OdbcTestEnv *env = nullptr;
    ProgramDir program;
    Mainu *window = nullptr;

    QString ini() const { return program.ini(); }

    // Call from initTestCase; check with QVERIFY2(fixture.start(&why), ...).
    bool start(QString *why)
    {
        Q_INIT_RESOURCE(perimonitor);
        startUp();
        env = new OdbcTestEnv;
        if (!env->isValid()) {
            *why = env->errorString();
            return false;
        }
        if (!program.isValid()) {
            *why = QStringLiteral("no temporary program directory");
            return false;
        }
        program.makeCurrent();
        if (!program.writeIni()) {
            *why = QStringLiteral("cannot write ") + ini();
            return false;
        }
        window = new Mainu;
        if (mainWindow != window) {
            *why = QStringLiteral("the window did not register itself as the main window");
            return false;
        }
        return true;
    }

    void stop()
    {
        delete window;
        window = nullptr;
        delete env;
        env = nullptr;
    }
};
