#pragma once
// The program's command line as name/value pairs.

#include <QStringList>

// Each argument split at its first '=': the text before it in names (the whole argument when it
// has none), the text after it in values (empty when it has none).
struct CommandLine
{
    QStringList names;
    QStringList values;
};

// Splits QCoreApplication::arguments() into the two lists (cleared first); argument 0 is left out
// when it is the program's own file path. Does nothing when either pointer is null.
void splitArguments(QStringList *names, QStringList *values);

// splitArguments into args.names and args.values.
void readArguments(CommandLine &args);
