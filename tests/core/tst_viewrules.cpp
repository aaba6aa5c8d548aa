// Colour rule of check states and channels, and the texts of channel lines, gaps and checks.
#include "formatsettings.h"
#include "viewrules.h"
#include "viewfixture.h"

#include <QtTest>

namespace {

// Builds one check per state, in the given order, with check times 900 s apart from a fixed UTC
// start. The last state given is therefore the latest check, and an empty list gives no checks.
QVector<CheckEntry> checksOf(const QVector<int> &states)
{
    QVector<CheckEntry> checks;
    QDateTime t(QDate(2026, 12, 14), QTime(10, 0), Qt::UTC);
    for (int s : states) {
        CheckEntry c;
        c.checktime = t;
        c.state = s;
        checks.append(c);
        t = t.addSecs(900);
    }
    return checks;
}

// The expected check texts differ by system locale, and this picks which of the two forms a row
// expects.
bool russian()
{
    return QLocale::system().language() == QLocale::Russian;
}

} // namespace

class tst_viewrules : public QObject
{
    Q_OBJECT

private slots:
    void stateColours_data();
    void stateColours();
    void channelColour_data();
    void channelColour();
    void textColourFlipsAtLuminance115_data();
    void textColourFlipsAtLuminance115();
    void gapTexts_data();
    void gapTexts();
    void checkTexts_data();
    void checkTexts();
    void treeLines_data();
    void treeLines();
    void anyCheckNotOk();
};

void tst_viewrules::stateColours_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<int>("text");
    // clang-format off
    QTest::newRow("0 no data") << 0 << "#ff0000" << int(Qt::white);
    QTest::newRow("1 data present") << 1 << "#00ff00" << int(Qt::black);
    QTest::newRow("2 data error") << 2 << "#00ffff" << int(Qt::black);
    QTest::newRow("7 data error") << 7 << "#00ffff" << int(Qt::black);
    QTest::newRow("8 outside the range") << 8 << "#00ffff" << int(Qt::black);
    QTest::newRow("-1 outside the range") << -1 << "#00ffff" << int(Qt::black);
    // clang-format on
}

void tst_viewrules::stateColours()
{
    QFETCH(int, state);
    QFETCH(QString, colour);
    QFETCH(int, text);
    const ViewColor c = stateViewColor(defaultColors(), state);
    QCOMPARE(c.background.name(), colour);
    QCOMPARE(int(c.text), text);
}

void tst_viewrules::channelColour_data()
{
    QTest::addColumn<QVector<int>>("states");
    QTest::addColumn<int>("view");
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<int>("text");

    const QString green = "#00ff00", yellow = "#ffff00", red = "#ff0000", azure = "#00ffff", gray = "#c0c0c0";
    const int black = Qt::black, white = Qt::white;
    struct Row
    {
        const char *name;
        QVector<int> states;
        QString lastColour[2];  // choice 0, in the full view and in the view of the last check
        QString mixedColour[2]; // choice 1, likewise
    };
    // Choice 0 follows the last check, so 1,1,0 is red and 2,5 is azure. Choice 1 gives yellow
    // when the states differ, red when all are 0, and green for a single 1. The two views agree on
    // every row except 1,0,1 under choice 1, which is yellow in the full view and green in the
    // last-check view. No checks gives grey under either choice.
    const Row rows[] = {
        {"1,1,0", {1, 1, 0}, {red, red}, {yellow, yellow}},
        {"0,1,1", {0, 1, 1}, {green, green}, {yellow, yellow}},
        {"1,0,1", {1, 0, 1}, {green, green}, {yellow, green}},
        {"all 0", {0, 0, 0}, {red, red}, {red, red}},
        {"2,5", {2, 5}, {azure, azure}, {yellow, yellow}},
        {"single 1", {1}, {green, green}, {green, green}},
        {"single 0", {0}, {red, red}, {red, red}},
        {"no checks", {}, {gray, gray}, {gray, gray}},
    };
    // With the default swatches only red takes white text, which matches the state rows above.
    auto textOf = [&](const QString &c) { return c == red ? white : black; };
    for (const Row &r : rows) {
        // Each row gives four test rows, for views 0 and 1 and choices 0 and 1, with names like
        // "1,1,0, view 1, choice 0".
        for (int view = 0; view < 2; ++view) {
            // clang-format off
            QTest::addRow("%s, view %d, choice 0", r.name, view)
                << r.states << view << 0 << r.lastColour[view] << textOf(r.lastColour[view]);
            QTest::addRow("%s, view %d, choice 1", r.name, view)
                << r.states << view << 1 << r.mixedColour[view] << textOf(r.mixedColour[view]);
            // clang-format on
        }
    }
}

void tst_viewrules::channelColour()
{
    QFETCH(QVector<int>, states);
    QFETCH(int, view);
    QFETCH(int, choice);
    QFETCH(QString, colour);
    QFETCH(int, text);
    const ViewColor c = channelViewColor(defaultColors(), checksOf(states), view, choice);
    QCOMPARE(c.background.name(), colour);
    QCOMPARE(int(c.text), text);
}

void tst_viewrules::textColourFlipsAtLuminance115_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<int>("text");
    // clang-format off
    QTest::newRow("grey 114") << QColor(114, 114, 114) << int(Qt::white);
    QTest::newRow("grey 115") << QColor(115, 115, 115) << int(Qt::black);
    QTest::newRow("dark blue") << QColor(0, 0, 128) << int(Qt::white);
    QTest::newRow("white") << QColor(255, 255, 255) << int(Qt::black);
    // clang-format on
}

// Every swatch's text colour follows the swatch's own colour, wherever it is used.
void tst_viewrules::textColourFlipsAtLuminance115()
{
    QFETCH(QColor, colour);
    QFETCH(int, text);
    SwatchColors all;
    // Every swatch gets the same colour, so whichever swatch a call picks, the expected text
    // colour is the same.
    all.green = all.yellow = all.red = all.azure = all.gray = colour;
    // States 0, 1 and 3 pick the red, green and azure swatches.
    for (int state : {0, 1, 3})
        QCOMPARE(int(stateViewColor(all, state).text), text);
    // These three calls pick grey (no checks), yellow (states 1 then 0 in the full view with
    // YellowWhenMixed) and red (last check 0 with LastCheckColor).
    QCOMPARE(int(channelViewColor(all, {}, FullView, YellowWhenMixed).text), text);
    QCOMPARE(int(channelViewColor(all, checksOf({1, 0}), FullView, YellowWhenMixed).text), text);
    QCOMPARE(int(channelViewColor(all, checksOf({1, 0}), LastCheckView, LastCheckColor).text), text);
}

void tst_viewrules::gapTexts_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("length");
    QTest::addColumn<QString>("text");
    // clang-format off
    QTest::newRow("no gaps") << 0 << 0.0 << "разрывов: 0";
    // Any negative count gives the no-data text, whatever the length, while a count of 0 shows the
    // count alone.
    QTest::newRow("no period start") << -1 << 0.0 << "в FILELIST нет данных за период";
    QTest::newRow("no files") << -2 << 12.0 << "в FILELIST нет данных за период";
    // Lengths are seconds, rounded to whole ones. 3725 s is 1 h 2 min 5 s, shown as 01:02:05. 59.5
    // rounds to 60 and, being under an hour, shows as minutes and seconds, 01:00. 90061 s is one
    // day plus 3661 s, so a day count comes before 01:01:01.
    QTest::newRow("three gaps") << 3 << 3725.0 << "разрывов: 3, общ. длина: 01:02:05";
    QTest::newRow("rounded length") << 1 << 59.5 << "разрывов: 1, общ. длина: 01:00";
    QTest::newRow("days") << 12 << 90061.0 << "разрывов: 12, общ. длина: 01д 01:01:01";
    // clang-format on
}

void tst_viewrules::gapTexts()
{
    QFETCH(int, count);
    QFETCH(double, length);
    QFETCH(QString, text);
    ChannelEntry ch;
    ch.gapCount = count;
    ch.gapLength = length;
    QCOMPARE(channelGapText(ch), text);
}

void tst_viewrules::checkTexts_data()
{
    // Check times are UTC and shown as stored, whatever the machine's zone.
    QTest::addColumn<QDateTime>("checktime");
    QTest::addColumn<QDateTime>("maxtime");
    QTest::addColumn<double>("maxitime");
    QTest::addColumn<bool>("timeOnly");
    QTest::addColumn<QString>("text");

    const bool ru = russian();
    const QDateTime t = utc(2026, 12, 14, 10, 15, 0);
    const QDateTime sameDay = utc(2026, 12, 14, 10, 14, 59);
    const QDateTime dayBefore = utc(2026, 12, 13, 23, 59, 58);
    const double epochSameDay = 1797243299.5; // fraction .5
    // clang-format off
    QTest::newRow("same date")
        << t << sameDay << epochSameDay << false
        << (ru ? "14.12.2026 10:15 (до 10:14.5)" : "14 Dec 2026 10:15:00 (до 10:14:59.5)");
    // On the same date the bracket holds only maxtime's time, followed by a tenths digit taken
    // from maxitime's fraction, .5 here. The Russian rows use the short hours-and-minutes format,
    // so the tenths follow the minutes.
    QTest::newRow("same date, time only")
        << t << sameDay << epochSameDay << true << (ru ? "10:15 (до 10:14.5)" : "10:15:00 (до 10:14:59.5)");
    // When maxtime falls on a different date from the check time, the bracket shows that date too,
    // even with time only. The fraction .25 gives the tenths digit 2.
    QTest::newRow("other date")
        << t << dayBefore << 1797206398.25 << false
        << (ru ? "14.12.2026 10:15 (до 13.12.2026 23:59.2)"
               : "14 Dec 2026 10:15:00 (до 13 Dec 2026 23:59:58.2)");
    QTest::newRow("other date, time only")
        << t << dayBefore << 1797206398.25 << true
        << (ru ? "10:15 (до 13.12.2026 23:59.2)" : "10:15:00 (до 13 Dec 2026 23:59:58.2)");
    // A null maxtime replaces the bracket's time with the no-waveform text.
    QTest::newRow("no waveform data")
        << t << QDateTime() << 0.0 << false
        << (ru ? "14.12.2026 10:15 (волн. форм нет)" : "14 Dec 2026 10:15:00 (волн. форм нет)");
    QTest::newRow("no waveform data, time only")
        << t << QDateTime() << 0.0 << true << (ru ? "10:15 (волн. форм нет)" : "10:15:00 (волн. форм нет)");
    // clang-format on
    // UTC-labelled times show their own fields, also where the local clock skips the hour.
    // clang-format off
    QTest::newRow("in the local daylight-saving gap")
        << utc(2026, 3, 29, 2, 30, 0) << utc(2026, 3, 29, 2, 29, 59) << 1774751399.5 << false
        << (ru ? "29.03.2026 02:30 (до 02:29.5)" : "29 Mar 2026 02:30:00 (до 02:29:59.5)");
    // clang-format on
    // 1.77e9 + .1 is held as ...0999999: the tenths digit is 0.
    // clang-format off
    QTest::newRow("tenths of a stored .1")
        << t << sameDay << 1770000000.1 << true << (ru ? "10:15 (до 10:14.0)" : "10:15:00 (до 10:14:59.0)");
    // The tenths digit is cut, not rounded, so .96 shows as .9 rather than carrying into the next
    // second.
    QTest::newRow("tenths .96")
        << t << sameDay << 1797243299.96 << true << (ru ? "10:15 (до 10:14.9)" : "10:15:00 (до 10:14:59.9)");
    // clang-format on
}

void tst_viewrules::checkTexts()
{
    QFETCH(QDateTime, checktime);
    QFETCH(QDateTime, maxtime);
    QFETCH(double, maxitime);
    QFETCH(bool, timeOnly);
    QFETCH(QString, text);
    CheckEntry c;
    c.checktime = checktime;
    c.maxtime = maxtime;
    c.maxitime = maxitime;
    c.state = 1;
    QCOMPARE(checkEntryText(c, timeOnly), text);
    // The writer for many checks gives the same text, also when it comes from its store.
    CheckTextWriter writer;
    // Asking for the other flag between two equal calls makes sure a stored text for one flag is
    // not given back for the other.
    QCOMPARE(writer.text(c, timeOnly), text);
    QCOMPARE(writer.text(c, !timeOnly), checkEntryText(c, !timeOnly));
    QCOMPARE(writer.text(c, timeOnly), text);
}

void tst_viewrules::treeLines_data()
{
    QTest::addColumn<QString>("sta");
    QTest::addColumn<QString>("chan");
    QTest::addColumn<QString>("lcode");
    QTest::addColumn<QString>("line");
    // clang-format off
    QTest::newRow("short codes") << "ARU" << "BHZ" << "00" << "ARU    : BHZ   : 00   (разрывов: 0)";
    QTest::newRow("empty location is NULL") << "OBN" << "HHE" << "" << "OBN    : HHE   : NULL (разрывов: 0)";
    QTest::newRow("full widths") << "ABCDEF" << "LHZ01" << "1234" << "ABCDEF : LHZ01 : 1234 (разрывов: 0)";
    // A station longer than 6 characters is not cut; it shifts the rest of the line right.
    QTest::newRow("long station pushes right")
        << "ABCDEFG" << "BHZ" << "00" << "ABCDEFG : BHZ   : 00   (разрывов: 0)";
    // clang-format on
}

void tst_viewrules::treeLines()
{
    QFETCH(QString, sta);
    QFETCH(QString, chan);
    QFETCH(QString, lcode);
    QFETCH(QString, line);
    ChannelEntry ch;
    // Only chan is set, and the gap count left as constructed gives the 0 seen in the expected
    // lines.
    ch.chan = chan;
    QCOMPARE(treeChannelLine(sta, chan, locationText(lcode), channelGapText(ch)), line);
}

void tst_viewrules::anyCheckNotOk()
{
    // Station 0: all green; station 1: location 0 green, location 1 with one red check in channel 1.
    QVector<StationEntry> st(2);
    st[0].sta = "A";
    st[0].locations.resize(1);
    st[0].locations[0].channels.resize(2);
    st[0].locations[0].channels[0].checks = checksOf({1, 1});
    st[0].locations[0].channels[1].checks = checksOf({1});
    st[1].sta = "B";
    st[1].locations.resize(2);
    st[1].locations[0].channels.resize(1);
    st[1].locations[0].channels[0].checks = checksOf({1});
    st[1].locations[1].channels.resize(3);
    st[1].locations[1].channels[0].checks = checksOf({1, 1});
    st[1].locations[1].channels[1].checks = checksOf({1, 0, 1});
    st[1].locations[1].channels[2].checks = checksOf({});

    // The arguments are station, location and channel indexes, and -1 takes in every item at that
    // level. So (1, -1, -1) searches all of station 1 and finds the 0 in location 1, channel 1,
    // while narrowing to location 0 misses it.
    QVERIFY(!anyCheckNotOkIn(st, 0, -1, -1));
    QVERIFY(!anyCheckNotOkIn(st, 0, 0, -1));
    QVERIFY(!anyCheckNotOkIn(st, 0, 0, 1));
    QVERIFY(anyCheckNotOkIn(st, 1, -1, -1));
    QVERIFY(!anyCheckNotOkIn(st, 1, 0, -1));
    QVERIFY(anyCheckNotOkIn(st, 1, 1, -1));
    QVERIFY(!anyCheckNotOkIn(st, 1, 1, 0));
    QVERIFY(anyCheckNotOkIn(st, 1, 1, 1));
    QVERIFY(!anyCheckNotOkIn(st, 1, 1, 2)); // no checks at all
    // State 3 also counts as not OK, not only 0, so setting it in station 0 flips the
    // whole-station result.
    st[0].locations[0].channels[0].checks[1].state = 3;
    QVERIFY(anyCheckNotOkIn(st, 0, -1, -1));
}

QTEST_GUILESS_MAIN(tst_viewrules)
#include "tst_viewrules.moc"
