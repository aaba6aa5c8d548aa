#pragma once
// The rules the tree view and the HTML report share: which colour a check state and a
// channel get from the legend's swatches, and the texts of a channel line, its gaps and
// one check. Nothing here touches a widget; the main window hands in the swatch colours.

#include "choices.h"
#include "resulttree.h"

#include <QColor>
#include <QHash>
#include <QString>
#include <QVector>

// The legend's five colours, as the swatches hold them at the moment of drawing.
struct SwatchColors
{
    QColor green;  // state 1, data present
    QColor yellow; // a channel whose shown checks are not all in the state of its first check
    QColor red;    // state 0, no data
    QColor azure;  // states 2..7, data error
    QColor gray;   // a channel without checks
};

// A background colour and the text colour that reads on it.
struct ViewColor
{
    QColor background;
    Qt::GlobalColor text = Qt::black;
};

// The swatch of a check state: 0 red, 1 green, anything else azure; text colour by contrast.
ViewColor stateViewColor(const SwatchColors &colors, int state);

// The colour of a channel: grey without checks; with choice 0 its last check's colour; with
// choice 1 yellow when a shown check's state differs from the state of check 0, else the
// colour of that state. In the view of the last check only the last check is compared.
ViewColor channelViewColor(const SwatchColors &colors, const QVector<CheckEntry> &checks, int view,
                           int choice);

// Index of the first shown check of a channel with count checks: the last one in the view of
// the last check, else 0. The shown checks run from there to count - 1.
int firstShownCheck(int count, int view);

// The location code as shown: "NULL" for an empty code.
QString locationText(const QString &lcode);

// "разрывов: N[, общ. длина: D]", or the no-data note for a negative gap count.
QString channelGapText(const ChannelEntry &channel);

// "<check time> (до <data end>.<tenths>)" or "<check time> (волн. форм нет)"; with timeOnly
// the check's time of day alone heads the text, else its date and time.
QString checkEntryText(const CheckEntry &check, bool timeOnly);

// The same texts for many checks at once: the date-time and time texts are formatted once
// per distinct value (the checks of one refresh share their check times), which keeps a
// full tree or report of many thousand checks fast.
class CheckTextWriter
{
public:
    QString text(const CheckEntry &check, bool timeOnly);

private:
    const QString &dateTime(const QDateTime &value);
    const QString &time(const QTime &value);
    QHash<qint64, QString> dateTimes;
    QHash<int, QString> times;
};

// True when some check of channel (station, location, channel) has a state other than 1;
// location -1 means every location of the station, channel -1 every channel of the location.
bool anyCheckNotOkIn(const QVector<StationEntry> &stations, int station, int location, int channel);

// The tree's line of a channel: station, channel and location padded to 6, 5 and 4 columns,
// joined by " : ", then the gap text in parentheses.
QString treeChannelLine(const QString &sta, const QString &chan, const QString &location,
                        const QString &gapText);
