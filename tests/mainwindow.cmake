# Main window: declaration, configuration file, log, password store, widget helpers.
