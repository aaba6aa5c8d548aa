#include "htmlreport.h"

#include "formatsettings.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QTextCodec>
#include <QTextStream>
#include <QUrl>

namespace {

const char *const titleText = "Статистика данных волновых форм";
const char *const backLink = "<a href=\"javascript:history.go(-1)\">Назад</a>";
const char *const tableStart = "<table border=0 cellspacing=2 cellpadding=2>\n";

QString headStart()
{
    return QStringLiteral("<html>\n<head>\n<title>") + QString::fromUtf8(titleText)
           + QStringLiteral("</title>\n<meta http-equiv=\"content-type\" "
                            "content=\"text/html; charset=Windows-1251\">\n");
}

QString intText(qint64 value)
{
    return localeFormat.locale->toString(value);
}

QTextCodec *pageCodec(const ReportOptions &options)
{
    if (options.codec)
        return options.codec;
    return QTextCodec::codecForName("windows-1251");
}

// One page file, replaced only once it is complete.
class PageFile
{
public:
    PageFile(const QString &path, QTextCodec *codec) : file(path)
    {
        if (file.open(QIODevice::WriteOnly | QIODevice::Text)) {
            stream.setDevice(&file);
            stream.setCodec(codec);
            opened = true;
        }
    }
    bool isOpen() const { return opened; }
    void write(const QString &text) { stream << text; }
    bool commit()
    {
        stream.flush();
        return file.commit();
    }

private:
    QSaveFile file;
    QTextStream stream;
    bool opened = false;
};

} // namespace

QString htmlEscape(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        default: out += c;
        }
    }
    return out;
}

QVector<int> columnMajorOrder(int count, int columns)
{
    if (count <= 0)
        return {};
    if (columns < 1)
        columns = 1;
    QVector<int> itemAt(count, -1);
    int pos = 0;
    int row = 0; // the column being filled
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
    return mainPageHead(options) + QStringLiteral("Ошибка при обращении к базе данных<br><br>\n")
           + htmlEscape(errorText) + pageFooter(options);
}

QString channelPagePath(const QString &htmlBase, int number)
{
    return htmlBase + intText(number) + QStringLiteral(".htm");
}

QString channelPageText(const QString &sta, const QString &lcode, const ChannelEntry &channel,
                        const ReportOptions &options, CheckTextWriter *writer)
{
    CheckTextWriter ownWriter;
    if (!writer)
        writer = &ownWriter;
    QString page = channelPageHead(options);
    page += QString::fromUtf8(backLink) + QStringLiteral("<br><br>\n");
    page += htmlEscape(sta) + QStringLiteral("&nbsp;: ") + htmlEscape(channel.chan) + QStringLiteral("&nbsp;: ")
            + htmlEscape(locationText(lcode)) + QStringLiteral(" (") + channelGapText(channel)
            + QStringLiteral(")<br>\n");
    if (channel.periodStart.isValid())
        page += QStringLiteral("за период от ") + dateTimeText(localeFormat, channel.periodStart)
                + QStringLiteral(" до ") + dateTimeText(localeFormat, channel.periodEnd) + QStringLiteral("<br>");
    else
        page += QStringLiteral("нет статистики до ") + dateTimeText(localeFormat, channel.periodEnd)
                + QStringLiteral("<br>");
    page += options.view == LastCheckView ? QStringLiteral("(только последняя проверка)<br>\n")
                                          : QStringLiteral("<br>\n");

    const QVector<CheckEntry> &checks = channel.checks;
    const int columns = options.checkColumns < 1 ? 1 : options.checkColumns;
    const int last = checks.size() - 1;
    int first = firstShownCheck(checks.size(), options.view);
    if (first < 0)
        first = 0;
    while (first <= last) {
        // One group: the consecutive checks of one date.
        const QDate date = checks.at(first).checktime.date();
        int end = first + 1;
        while (end <= last && checks.at(end).checktime.date() == date)
            ++end;
        const int n = end - first;

        page += QStringLiteral("Дата проверки: ") + localeFormat.locale->toString(date, localeFormat.shortDateFormat)
                + QStringLiteral("<br><br>\n") + QString::fromUtf8(tableStart);
        const QVector<int> order = columnMajorOrder(n, columns);
        int cells = 0;
        for (int p = 0; p < n; ++p) {
            const CheckEntry &check = checks.at(first + order.at(p));
            ++cells;
            page += cells == 1 ? QStringLiteral("<tr>\n") : QStringLiteral("<td>&nbsp;</td>\n");
            const ViewColor color = stateViewColor(options.colors, check.state);
            page += QStringLiteral("<td bgcolor=") + color.background.name() + QLatin1Char('>');
            if (color.text == Qt::white)
                page += QStringLiteral("<font color=white>");
            page += writer->text(check, true) + QStringLiteral("</td>\n");
            if (cells == columns) {
                page += QStringLiteral("</tr>\n");
                cells = 0;
            }
        }
        const int rest = n % columns;
        if (rest != 0) {
            for (int i = rest; i < columns; ++i)
                page += QStringLiteral("<td>&nbsp;</td>\n<td>&nbsp;</td>\n");
            page += QStringLiteral("</tr>\n");
        }
        page += QStringLiteral("</table><br>\n");
        first = end;
    }
    page += QString::fromUtf8(backLink) + pageFooter(options);
    return page;
}

namespace {

struct ListedChannel
{
    const QString *sta;
    const QString *lcode;
    const ChannelEntry *channel;
};

} // namespace

bool writeReport(const QVector<StationEntry> &stations, bool dbError, const QString &errorText,
                 const ReportOptions &options)
{
    QTextCodec *codec = pageCodec(options);
    PageFile main(options.htmlFile, codec);
    if (!main.isOpen())
        return false;

    if (dbError) {
        main.write(errorPageText(errorText, options));
        return main.commit();
    }

    QString text = mainPageHead(options);
    text += QStringLiteral("Статистика данных волновых форм (ODBC: ") + htmlEscape(options.odbc)
            + QLatin1Char(')');
    if (!stations.isEmpty() && !stations.at(0).locations.isEmpty()
        && !stations.at(0).locations.at(0).channels.isEmpty()) {
        const ChannelEntry &firstChannel = stations.at(0).locations.at(0).channels.at(0);
        text += QStringLiteral("<br>за период от ") + dateTimeText(localeFormat, firstChannel.periodStart)
                + QStringLiteral(" до ") + dateTimeText(localeFormat, firstChannel.periodEnd);
    }
    text += QStringLiteral("<br><br>\n") + QString::fromUtf8(tableStart);

    QVector<ListedChannel> listed;
    for (int i = 0; i < stations.size(); ++i) {
        const StationEntry &st = stations.at(i);
        for (int j = 0; j < st.locations.size(); ++j) {
            const LocationEntry &loc = st.locations.at(j);
            for (int k = 0; k < loc.channels.size(); ++k) {
                if (options.onlyNoData && !anyCheckNotOkIn(stations, i, j, k))
                    continue;
                listed.append({&st.sta, &loc.lcode, &loc.channels.at(k)});
            }
        }
    }

    const int columns = options.mainColumns < 1 ? 1 : options.mainColumns;
    const int n = listed.size();
    const QVector<int> order = columnMajorOrder(n, columns);
    int cells = 0;
    int pageNumber = 0;
    CheckTextWriter writer;
    for (int p = 0; p < n; ++p) {
        const ListedChannel &c = listed.at(order.at(p));
        const ChannelEntry &channel = *c.channel;
        ++cells;
        text += cells == 1 ? QStringLiteral("<tr>\n") : QStringLiteral("<td>&nbsp;&nbsp;</td>\n");
        text += QStringLiteral("<td");
        if (!channel.checks.isEmpty())
            text += QStringLiteral(" bgcolor=")
                    + channelViewColor(options.colors, channel.checks, options.view, options.choice)
                          .background.name();

        QString linkStart, linkEnd;
        const QString pagePath = channelPagePath(options.htmlBase, pageNumber);
        PageFile page(pagePath, codec);
        if (page.isOpen()) {
            page.write(channelPageText(*c.sta, *c.lcode, channel, options, &writer));
            if (page.commit()) {
                linkStart = QStringLiteral("<a href=\"")
                            + QString::fromLatin1(QUrl::toPercentEncoding(QFileInfo(pagePath).fileName()))
                            + QStringLiteral("\">");
                linkEnd = QStringLiteral("</a>");
                ++pageNumber;
            }
        }

        text += QStringLiteral(">&nbsp;&nbsp;&nbsp;&nbsp;</td>\n<td><b>") + htmlEscape(*c.sta)
                + QStringLiteral("&nbsp;:</td>\n<td>") + htmlEscape(channel.chan)
                + QStringLiteral("&nbsp;:</td>\n<td>") + htmlEscape(locationText(*c.lcode))
                + QStringLiteral("</td>\n<td>") + linkStart + channelGapText(channel) + linkEnd
                + QStringLiteral("</td>\n");
        if (cells == columns) {
            text += QStringLiteral("</tr>\n");
            cells = 0;
        }
    }
    const int rest = n % columns;
    if (rest != 0) {
        for (int p = rest; p < columns; ++p) {
            text += QStringLiteral("<td>&nbsp;</td>\n<td>&nbsp;</td>\n<td>&nbsp;</td>\n"
                                   "<td>&nbsp;</td>\n<td>&nbsp;</td>\n<td>&nbsp;</td>\n");
            ++cells;
            if (cells == columns) {
                text += QStringLiteral("</tr>\n");
                cells = 0;
            }
        }
    }
    text += QStringLiteral("</table>") + pageFooter(options);
    main.write(text);
    return main.commit();
}
