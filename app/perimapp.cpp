// Application library of Perimonitor.
