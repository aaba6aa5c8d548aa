// pm-archive: writes a generated waveform archive into an SQLite file, for the demo and for
// trying the monitor by hand.
//
//   pm-archive [options] FILE      write the archive (an existing FILE is replaced)
//   pm-archive --schema sqlite|postgresql    print the create statements and exit
//
// The archive holds stations × location codes × channels, a check of every channel every 15
// minutes over --hours ending at --end (UTC), and 10-minute files with a gap at every
// --gap-every'th slot (see tests/support/archive.h for the exact layout). --special adds to each
// station a channel without files (NOF), one with data-error flags 2..7 (ERR) and one that
// stopped reporting 3 hours before the end (STP).

#include "archive.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>

// Exit status is 0 after writing the file or printing a schema, 2 for any usage or option error,
// and 1 when writing the SQLite file fails.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pm-archive"));
    QTextStream out(stdout), err(stderr);

    // process() handles --help itself and ends the program on an unknown option, so everything
    // below sees only known options.
    QCommandLineParser p;
    p.setApplicationDescription(
        QStringLiteral("Writes a generated waveform archive (statis, filelist) into an SQLite file."));
    p.addHelpOption();
    p.addPositionalArgument(QStringLiteral("file"),
                            QStringLiteral("SQLite file to write (replaced when it exists)"));
    // Options with a default report that text through value() when not given, so each number below
    // always has something to parse; --end has no default and is worked out later when absent.
    const QCommandLineOption stations(QStringLiteral("stations"), QStringLiteral("number of stations (3)"),
                                      QStringLiteral("n"), QStringLiteral("3"));
    const QCommandLineOption locations(QStringLiteral("locations"),
                                       QStringLiteral("location codes per station (1)"), QStringLiteral("n"),
                                       QStringLiteral("1"));
    const QCommandLineOption channels(QStringLiteral("channels"),
                                      QStringLiteral("channels per location code (3)"), QStringLiteral("n"),
                                      QStringLiteral("3"));
    const QCommandLineOption hours(QStringLiteral("hours"), QStringLiteral("span of checks in hours (24)"),
                                   QStringLiteral("h"), QStringLiteral("24"));
    const QCommandLineOption end(
        QStringLiteral("end"),
        QStringLiteral("last check, UTC, yyyy-MM-ddTHH:mm:ss (now, rounded down to 15 minutes)"),
        QStringLiteral("time"));
    const QCommandLineOption gapEvery(QStringLiteral("gap-every"),
                                      QStringLiteral("leave out every n-th file slot; 0: no gaps (7)"),
                                      QStringLiteral("n"), QStringLiteral("7"));
    const QCommandLineOption special(
        QStringLiteral("special"),
        QStringLiteral(
            "add the channels NOF (no files), ERR (data error) and STP (stopped) to every station"));
    const QCommandLineOption demo(
        QStringLiteral("demo"),
        QStringLiteral("the demo layout: 12 stations, each with one location code (empty, 00 or ?\?) and "
                       "three channels, gaps in some channels, and one channel each without files, with data "
                       "errors and stopped"));
    const QCommandLineOption schema(
        QStringLiteral("schema"),
        QStringLiteral("print the schema of a dialect (sqlite, postgresql) and exit"),
        QStringLiteral("dialect"));
    p.addOptions({stations, locations, channels, hours, end, gapEvery, special, demo, schema});
    p.process(app);

    // --schema is handled before the file argument is checked, so it works without FILE. The
    // dialect is compared lower-cased, so "PostgreSQL" is accepted, and after the check anything
    // that is not sqlite means Postgres.
    if (p.isSet(schema)) {
        const QString d = p.value(schema).toLower();
        if (d != QLatin1String("sqlite") && d != QLatin1String("postgresql")) {
            err << "pm-archive: unknown dialect \"" << p.value(schema) << "\" (sqlite or postgresql)\n";
            return 2;
        }
        out << archiveSchemaSql(d == QLatin1String("sqlite") ? ArchiveDialect::Sqlite
                                                             : ArchiveDialect::Postgres);
        return 0;
    }
    // Exactly one positional argument is required: none, or two or more, end with status 2 before
    // anything is written.
    if (p.positionalArguments().size() != 1) {
        err << "pm-archive: name one SQLite file to write (see --help)\n";
        return 2;
    }

    ArchiveSpec layout;
    // One row per numeric option: the option, the ArchiveSpec field it fills and the smallest
    // value allowed. Only --gap-every may be 0.
    struct
    {
        const QCommandLineOption *opt;
        int *field;
        int min;
    } numbers[] = {{&stations, &layout.stations, 1},
                   {&locations, &layout.locations, 1},
                   {&channels, &layout.channels, 1},
                   {&hours, &layout.hours, 1},
                   {&gapEvery, &layout.gapEvery, 0}};
    for (const auto &n : numbers) {
        bool ok = false;
        // toInt fails on text that is not a whole number or does not fit an int. For example,
        // --hours 0 parses but is below 1, so the message names "hours" (the option's first name)
        // and the program ends with 2.
        const int v = p.value(*n.opt).toInt(&ok);
        if (!ok || v < n.min) {
            err << "pm-archive: --" << n.opt->names().first() << " needs a whole number of at least " << n.min
                << "\n";
            return 2;
        }
        *n.field = v;
    }
    // The text is read as an ISO date-time and its clock time is then taken as UTC. It is used as
    // given, not rounded to 15 minutes; text that does not parse yields an invalid time and status
    // 2.
    if (p.isSet(end)) {
        layout.end = QDateTime::fromString(p.value(end), Qt::ISODate);
        layout.end.setTimeSpec(Qt::UTC);
        if (!layout.end.isValid()) {
            err << "pm-archive: --end needs a UTC time as yyyy-MM-ddTHH:mm:ss\n";
            return 2;
        }
    } else {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        // Rounded down to a whole multiple of 900 seconds (15 minutes): a now of 3725 gives 3725 -
        // 125 = 3600.
        layout.end = QDateTime::fromSecsSinceEpoch(now - now % 900, Qt::UTC);
    }
    // --special switches the three extra channels on or off together.
    layout.noFilesChannel = layout.dataErrorChannel = layout.stoppedChannel = p.isSet(special);
    // --demo is applied after the numbers were checked. It replaces --stations, --channels and
    // --gap-every even when they were given, and turns the extra channels on whatever --special
    // says.
    if (p.isSet(demo)) {
        layout.stations = 12;
        // The backslash keeps the two question marks from being read as the start of a trigraph.
        layout.locationCodes = QStringList{QStringLiteral(""), QStringLiteral("00"), QStringLiteral("?\?")};
        layout.locationPerStation = true;
        layout.channels = 3;
        layout.gapChannelEvery = 4;
        layout.gapEvery = 5;
        layout.noFilesChannel = layout.dataErrorChannel = layout.stoppedChannel = true;
        layout.specialsOnce = true;
        layout.stoppedHours = 1;
    }

    const QString file = p.positionalArguments().first();
    const ArchiveGenerator gen(layout);
    // The timer covers only the writing, and that is the time reported in the summary.
    QElapsedTimer timer;
    timer.start();
    QString error;
    if (!gen.writeSqliteFile(file, &error)) {
        err << "pm-archive: " << file << ": " << error << "\n";
        return 1;
    }
    // The counts come from the generator after the write. The span start is also the generator's,
    // derived from the end time and --hours.
    out << QFileInfo(file).absoluteFilePath() << ": " << gen.channels().size() << " channels, "
        << gen.checkRows() << " checks from " << archiveTimeText(gen.spanStart()) << " to "
        << archiveTimeText(layout.end) << " UTC, " << gen.fileRows() << " files, " << timer.elapsed()
        << " ms\n";
    return 0;
}
