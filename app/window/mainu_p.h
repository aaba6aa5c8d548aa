#pragma once
// State of the main window that only its own units and the tests look at: what the close and
// the report's scheduling know of the run so far.

struct MainuPrivate
{
    // How long the close waits for a running report job, and for its renames as much again.
    int reportCloseWaitMs = 10000;
    // No job starts before the first refresh of the run has ended (until then the tree is
    // empty) nor once the close has begun.
    bool firstRefreshEnded = false;
    bool closing = false;
    // A failure to write the report was logged and no report has been written since.
    bool reportFailureLogged = false;
};
