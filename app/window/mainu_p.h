#pragma once
// State of the main window that only its own units and the tests look at: what the start found
// of the settings file, and what the close and the report's scheduling know of the run so far.

#include "configfile.h"
#include "mainu.h"
#include "reportjob.h"

#include <atomic>

struct MainuPrivate
{
    // How long the close waits for a running report job, and for its renames as much again.
    int reportCloseWaitMs = 10000;
    // No job starts before the first refresh of the run has ended (until then the tree is
    // empty) nor once the close has begun.
    bool firstRefreshEnded = false;
    // Set on the GUI thread; a test's page hook may look at it on the report thread.
    std::atomic<bool> closing{false};
    // What the check of the configuration file found at start: a file not read then is not
    // written over in that run.
    ConfigFileState configAtStart = ConfigFileState::Missing;
    // The kinds of report failure logged in their spells.
    ReportFailureLog reportFailures;
};

// The tests' way to the window's state.
inline MainuPrivate &mainuPrivate(Mainu &window)
{
    return *window.d;
}
