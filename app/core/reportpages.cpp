/*
 * Builds the report's HTML text: the main page's table of channels, one page per channel with its
 * checks, and the page for a database error. PageTexts is made from the options once and holds the
 * texts every page repeats, plus caches of colour names, dates and moments, so one object should
 * serve all the pages of one refresh. listedChannels gives the channels in the order of the main
 * page's cells; mainPage takes that list with a parallel list of page numbers (negative for no
 * page) and links each page through ReportFiles. Both tables go through columnMajorOrder, which
 * turns the order down columns into the row order HTML needs.
 */
#include "reportpages.h"

#include "formatsettings.h"
#include "reportfiles.h"

#include <QFileInfo>
#include <QTextCodec>
#include <QUrl>

#include <limits>

namespace {

const char *const titleText = "Статистика данных волновых форм";
const char *const backLink = "<a href=\"javascript:history.go(-1)\">Назад</a>";
const char *const tableStart = "<table border=0 cellspacing=2 cellpadding=2>\n";

// Key of the date and time fields of a moment, whatever its time zone label.
qint64 fieldsKey(const QDateTime &value)
{
    // Counts milliseconds from the Julian day and the time of day only, so moments with the same
    // fields but different zone labels share one cached text. Example: day J at 12:00 gives
    // J*86400000 + 43200000. An invalid moment gets the smallest key.
    return value.isValid() ? value.date().toJulianDay() * 86400000 + value.time().msecsSinceStartOfDay()
                           : std::numeric_limits<qint64>::min();
}

QString headStart()
{
    return QStringLiteral("<html>\n<head>\n<title>") + QString::fromUtf8(titleText)
           + QStringLiteral("</title>\n<meta http-equiv=\"content-type\" "
                            "content=\"text/html; charset=Windows-1251\">\n");
}

QString intText(qint64 value)
{
    // Uses the report's locale, the same one that formats the dates.
    return localeFormat.locale->toString(value);
}

} // namespace

QTextCodec *pageCodec(const ReportOptions &options)
{
    // A report with no codec set is encoded as windows-1251.
    if (options.codec)
        return options.codec;
    return QTextCodec::codecForName("windows-1251");
}

// Texts every channel page repeats are built once here; a checkColumns below 1 is taken as 1, so
// the tables always have a column.
PageTexts::PageTexts(const ReportOptions &options)
    : options(options), head(channelPageHead(options)), back(QString::fromUtf8(backLink)),
      footer(pageFooter(options)), checkColumns(options.checkColumns < 1 ? 1 : options.checkColumns)
{
    // State 0, state 1 and every other state (a data error) have a colour each.
    for (int state = 0; state < 3; ++state) {
        const ViewColor color = stateViewColor(options.colors, state);
        stateCells[state] = QStringLiteral("<td bgcolor=") + color.background.name() + QLatin1Char('>');
        if (color.text == Qt::white)
            stateCells[state] += QStringLiteral("<font color=white>");
    }
}

// The colour name of a channel's cell on the main page.
const QString &PageTexts::colorName(const QColor &color)
{
    // Keyed by rgba, so two colours that differ only in alpha keep separate entries.
    auto it = colorNames.find(color.rgba());
    if (it == colorNames.end())
        it = colorNames.insert(color.rgba(), color.name());
    return it.value();
}

// dateTimeText of a period bound; the channels of one refresh share theirs.
const QString &PageTexts::dateTime(const QDateTime &value)
{
    auto it = dateTimes.find(fieldsKey(value));
    if (it == dateTimes.end())
        it = dateTimes.insert(fieldsKey(value), dateTimeText(localeFormat, value));
    return it.value();
}

const QString &PageTexts::dateText(const QDate &date)
{
    // Keyed by the Julian day, so every check of one date shares one text.
    auto it = dates.find(date.toJulianDay());
    if (it == dates.end())
        it = dates.insert(date.toJulianDay(),
                          localeFormat.locale->toString(date, localeFormat.shortDateFormat));
    return it.value();
}

void PageTexts::appendChannelPage(QString &page, const ListedChannel &listed)
{
    // The pointers of listed point into the stations it was made from, which must still stand.
    const QString &sta = *listed.sta;
    const QString &lcode = *listed.lcode;
    const ChannelEntry &channel = *listed.channel;
    const QString gap = channelGapText(channel);
    page += head;
    page += back;
    page += QLatin1String("<br><br>\n");
    page += sta.toHtmlEscaped();
    page += QLatin1String("&nbsp;: ");
    page += channel.chan.toHtmlEscaped();
    page += QLatin1String("&nbsp;: ");
    page += locationText(lcode).toHtmlEscaped();
    page += QLatin1String(" (");
    page += gap;
    page += QLatin1String(")<br>\n");
    // Without a period start the line names only the end of the period.
    if (channel.periodStart.isValid()) {
        page += QStringLiteral("за период от ");
        page += dateTime(channel.periodStart);
        page += QStringLiteral(" до ");
    } else {
        page += QStringLiteral("нет статистики до ");
    }
    page += dateTime(channel.periodEnd);
    page += QLatin1String("<br>");
    page += options.view == LastCheckView ? QStringLiteral("(только последняя проверка)<br>\n")
                                          : QStringLiteral("<br>\n");

    const QVector<CheckEntry> &checks = channel.checks;
    const int last = checks.size() - 1;
    // A negative first shown check is taken as the first check.
    int first = firstShownCheck(checks.size(), options.view);
    if (first < 0)
        first = 0;
    // Groups only consecutive checks: a date met again after another date starts a group and a
    // table of its own.
    while (first <= last) {
        // One group: the consecutive checks of one date.
        const QDate date = checks.at(first).checktime.date();
        int end = first + 1;
        while (end <= last && checks.at(end).checktime.date() == date)
            ++end;
        const int n = end - first;

        page += QStringLiteral("Дата проверки: ");
        page += dateText(date);
        page += QLatin1String("<br><br>\n");
        page += QLatin1String(tableStart);
        // order gives, for each cell in row order, the check of the group it shows, so the checks
        // read down the columns.
        const QVector<int> order = columnMajorOrder(n, checkColumns);
        int cells = 0;
        for (int p = 0; p < n; ++p) {
            const CheckEntry &check = checks.at(first + order.at(p));
            ++cells;
            // The cell after the first of a row gets a spacer cell before it.
            page += cells == 1 ? QLatin1String("<tr>\n") : QLatin1String("<td>&nbsp;</td>\n");
            // States other than 0 and 1 share the third colour.
            page += stateCells[check.state == 0 ? 0 : check.state == 1 ? 1 : 2];
            page += checkTexts.text(check, true);
            page += QLatin1String("</td>\n");
            if (cells == checkColumns) {
                page += QLatin1String("</tr>\n");
                cells = 0;
            }
        }
        // Fills the last row: each missing check adds a spacer and an empty cell. Example: 5
        // checks in 3 columns leave rest 2, so one pair is added before the row closes.
        const int rest = n % checkColumns;
        if (rest != 0) {
            for (int i = rest; i < checkColumns; ++i)
                page += QLatin1String("<td>&nbsp;</td>\n<td>&nbsp;</td>\n");
            page += QLatin1String("</tr>\n");
        }
        page += QLatin1String("</table><br>\n");
        first = end;
    }
    page += back;
    page += footer;
}

bool operator==(const ReportOptions &a, const ReportOptions &b)
{
    // Colours compare swatch by swatch; codecs compare as pageCodec resolves them.
    const auto same = [](const SwatchColors &x, const SwatchColors &y) {
        return x.green == y.green && x.yellow == y.yellow && x.red == y.red && x.azure == y.azure
               && x.gray == y.gray;
    };
    return a.htmlFile == b.htmlFile && a.htmlBase == b.htmlBase && a.odbc == b.odbc && a.view == b.view
           && a.choice == b.choice && a.onlyNoData == b.onlyNoData && a.headTags == b.headTags
           && a.mainColumns == b.mainColumns && a.checkColumns == b.checkColumns
           && a.autoRefresh == b.autoRefresh && a.refreshSeconds == b.refreshSeconds
           && same(a.colors, b.colors) && pageCodec(a) == pageCodec(b);
}

QVector<int> columnMajorOrder(int count, int columns)
{
    // No items give an empty order, and fewer than one column counts as one.
    if (count <= 0)
        return {};
    if (columns < 1)
        columns = 1;
    QVector<int> itemAt(count, -1);
    int pos = 0;
    int row = 0; // the column being filled
    // Each item goes one row below the one before, in the same column; past the end, filling
    // starts again at the top of the next column. Example: 5 items in 2 columns put items 0,1,2
    // down the first column and 3,4 down the second, giving [0,3,1,4,2].
    for (int item = 0; item < count; ++item) {
        itemAt[pos] = item;
        pos += columns;
        if (pos >= count) {
            ++row;
            pos = row;
        }
    }
    return itemAt;
}

QString mainPageHead(const ReportOptions &options)
{
    // Without head tags the pages carry no html, head or body tags at all, refresh included.
    if (!options.headTags)
        return QString();
    QString head = headStart();
    if (options.autoRefresh)
        head += QStringLiteral("<META HTTP-EQUIV=\"Refresh\" CONTENT=\"") + intText(options.refreshSeconds)
                + QStringLiteral("\">");
    head += QStringLiteral("\n</head>\n<body>\n");
    return head;
}

QString channelPageHead(const ReportOptions &options)
{
    if (!options.headTags)
        return QString();
    return headStart() + QStringLiteral("</head>\n<body>\n");
}

QString pageFooter(const ReportOptions &options)
{
    return options.headTags ? QStringLiteral("\n</body>\n</html>") : QString();
}

QString errorPageText(const QString &errorText, const ReportOptions &options)
{
    // The error text is escaped, so its markup shows as text.
    return mainPageHead(options) + QStringLiteral("Ошибка при обращении к базе данных<br><br>\n")
           + errorText.toHtmlEscaped() + pageFooter(options);
}

QString channelPageText(const QString &sta, const QString &lcode, const ChannelEntry &channel,
                        const ReportOptions &options)
{
    // A fresh PageTexts for the one page: nothing is cached across calls.
    PageTexts texts(options);
    QString page;
    texts.appendChannelPage(page, ListedChannel{&sta, &lcode, &channel});
    return page;
}

QVector<ListedChannel> listedChannels(const QVector<StationEntry> &stations, const ReportOptions &options)
{
    QVector<ListedChannel> listed;
    for (int i = 0; i < stations.size(); ++i) {
        const StationEntry &st = stations.at(i);
        for (int j = 0; j < st.locations.size(); ++j) {
            const LocationEntry &loc = st.locations.at(j);
            for (int k = 0; k < loc.channels.size(); ++k) {
                // With onlyNoData, a channel is listed only when anyCheckNotOkIn finds a check of
                // it that is not OK.
                if (options.onlyNoData && !anyCheckNotOkIn(stations, i, j, k))
                    continue;
                listed.append({&st.sta, &loc.lcode, &loc.channels.at(k)});
            }
        }
    }
    // Reorders the flat list into cells so that the main page's table reads down its columns.
    const QVector<int> order = columnMajorOrder(listed.size(),
                                                options.mainColumns < 1 ? 1 : options.mainColumns);
    QVector<ListedChannel> cells;
    cells.reserve(listed.size());
    for (int item : order)
        cells.append(listed.at(item));
    return cells;
}

QString PageTexts::mainPage(const QVector<StationEntry> &stations, const QVector<ListedChannel> &listed,
                            const QVector<int> &numbers, const ReportFiles &files)
{
    const int columns = options.mainColumns < 1 ? 1 : options.mainColumns;
    QString text = mainPageHead(options);
    text += QStringLiteral("Статистика данных волновых форм (ODBC: ") + options.odbc.toHtmlEscaped()
            + QLatin1Char(')');
    // The period of the heading is the first channel's of the first station; it is left out when
    // that station has no location or channel.
    if (!stations.isEmpty() && !stations.at(0).locations.isEmpty()
        && !stations.at(0).locations.at(0).channels.isEmpty()) {
        const ChannelEntry &firstChannel = stations.at(0).locations.at(0).channels.at(0);
        text += QStringLiteral("<br>за период от ") + dateTime(firstChannel.periodStart)
                + QStringLiteral(" до ") + dateTime(firstChannel.periodEnd);
    }
    text += QStringLiteral("<br><br>\n") + QString::fromUtf8(tableStart);

    int cells = 0;
    for (int position = 0; position < listed.size(); ++position) {
        const ListedChannel &c = listed.at(position);
        const ChannelEntry &channel = *c.channel;
        const QString gap = channelGapText(channel);
        ++cells;
        text += cells == 1 ? QLatin1String("<tr>\n") : QLatin1String("<td>&nbsp;&nbsp;</td>\n");
        text += QLatin1String("<td");
        // A channel with no checks gets a cell with no background colour.
        if (!channel.checks.isEmpty()) {
            text += QLatin1String(" bgcolor=");
            text += colorName(
                channelViewColor(options.colors, channel.checks, options.view, options.choice).background);
        }
        text += QLatin1String(">&nbsp;&nbsp;&nbsp;&nbsp;</td>\n<td><b>");
        text += c.sta->toHtmlEscaped();
        text += QLatin1String("&nbsp;:</td>\n<td>");
        text += channel.chan.toHtmlEscaped();
        text += QLatin1String("&nbsp;:</td>\n<td>");
        text += locationText(*c.lcode).toHtmlEscaped();
        text += QLatin1String("</td>\n<td>");
        // numbers runs parallel to listed; a negative number means that the channel has no page,
        // and its gap text is shown unlinked.
        if (numbers.at(position) >= 0) {
            text += QLatin1String("<a href=\"");
            // Pages lie beside the main page and are linked by their file name alone.
            text += QLatin1String(
                QUrl::toPercentEncoding(QFileInfo(files.channelPage(numbers.at(position))).fileName()));
            text += QLatin1String("\">");
            text += gap;
            text += QLatin1String("</a>");
        } else {
            text += gap;
        }
        text += QLatin1String("</td>\n");
        if (cells == columns) {
            text += QLatin1String("</tr>\n");
            cells = 0;
        }
    }

    // Pads the last row.
    const int rest = listed.size() % columns;
    // Each missing channel adds six empty cells (the spacer and the five of a channel), and the
    // row closes when the count reaches the columns. Example: 7 channels in 3 columns leave rest
    // 1, so two sets are added.
    if (rest != 0) {
        for (int p = rest; p < columns; ++p) {
            text += QLatin1String("<td>&nbsp;</td>\n<td>&nbsp;</td>\n<td>&nbsp;</td>\n"
                                  "<td>&nbsp;</td>\n<td>&nbsp;</td>\n<td>&nbsp;</td>\n");
            ++cells;
            if (cells == columns) {
                text += QLatin1String("</tr>\n");
                cells = 0;
            }
        }
    }
    text += QStringLiteral("</table>") + pageFooter(options);
    return text;
}
