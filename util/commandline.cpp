/*
 * Reads the application's arguments into parallel name and value lists, splitting each argument at
 * its first '='. readArguments fills a CommandLine through splitArguments, so both lists keep the
 * same length and order.
 */
#include "commandline.h"

#include <QCoreApplication>

void splitArguments(QStringList *names, QStringList *values)
{
    if (!names || !values)
        return;
    names->clear();
    values->clear();
    const QStringList arguments = QCoreApplication::arguments();
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // Only argument 0 is ever skipped, and only when it equals the program path; "a=b=c" gives
        // name "a" and value "b=c".
        if (i == 0 && argument == QCoreApplication::applicationFilePath())
            continue;
        const int eq = argument.indexOf(QLatin1Char('='));
        if (eq < 0) {
            names->append(argument);
            values->append(QString());
        } else {
            names->append(argument.left(eq));
            values->append(argument.mid(eq + 1));
        }
    }
}

void readArguments(CommandLine &args)
{
    splitArguments(&args.names, &args.values);
}
