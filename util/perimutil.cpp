// Utility library of Perimonitor.
