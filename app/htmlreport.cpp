/*
 * Builds the HTML report: a main page whose table lists the channels, and a numbered page per
 * listed channel with its checks grouped by date. writeReport drives both. It opens the main
 * page's temporary file first, writes each channel page while filling the main table, and commits
 * the main page last. Every page passes through PageFile, so it is replaced by one rename, and it
 * is encoded at commit with the options' codec or windows-1251. Colours, gap texts and check texts
 * come from the view rules, with one CheckTextWriter shared by every channel page of a run.
 */
#include "htmlreport.h"

#include "filereplace.h"
#include "formatsettings.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>
#include <QUrl>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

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

// One page: written to a temporary file beside its place, then put in place by one rename,
// so that a reader finds the old page or the new one, whole. Nothing is flushed to disk.
class PageFile
{
public:
    explicit PageFile(const QString &path) : target(path) {}
    ~PageFile() { discard(); }

    // Creates the temporary file. False when none can be made there.
    bool open()
    {
        // The process id and the shared counter give names such as "page.htm.4711-3.tmp", distinct
        // between pages of one process and between processes writing side by side.
        static const QString process = QString::number(QCoreApplication::applicationPid());
        for (int attempt = 0; attempt < 100; ++attempt) {
            file.setFileName(target + QLatin1Char('.') + process + QLatin1Char('-') + QString::number(++counter)
                             + QStringLiteral(".tmp"));
            // NewOnly refuses an existing file, so a leftover temporary file is never overwritten;
            // the next counter value is tried instead, up to 100 names.
            if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Text))
                return true;
            if (!file.exists())
                break; // not a name taken by another file: nothing can be made here
        }
        // Clearing the name keeps discard from removing a file this object did not create.
        file.setFileName(QString());
        return false;
    }

    // Writes the page's bytes and puts the page in place. False when it could not be written
    // or put in place: the temporary file is gone and the old page stays.
    bool commit(const QByteArray &bytes)
    {
        // A short write or a failed flush makes the commit fail.
        bool ok = file.write(bytes) == bytes.size() && file.flush();
#ifndef Q_OS_WIN
        // A page that replaces another keeps the old page's permissions. (Qt's permission
        // calls ask the file system several times by name; this is asked once per page.)
        struct stat old, fresh;
        // When no old page exists, stat fails and the new file keeps its own mode; the mask 07777
        // compares only permission, set-id and sticky bits.
        if (ok && ::stat(QFile::encodeName(target).constData(), &old) == 0 && ::fstat(file.handle(), &fresh) == 0
            && (old.st_mode & 07777) != (fresh.st_mode & 07777))
            ::fchmod(file.handle(), old.st_mode & 07777);
#endif
        file.close();
        // close may still set an error, which is why error() is read after it and before the
        // rename.
        ok = ok && file.error() == QFileDevice::NoError && replaceFile(file.fileName(), target);
        // After the rename the temporary name is gone; clearing it keeps the destructor's discard
        // from removing anything.
        if (ok)
            file.setFileName(QString());
        else
            discard();
        return ok;
    }

private:
    // Runs from the destructor as well, so a page opened but never committed leaves no temporary
    // file behind.
    void discard()
    {
        if (file.isOpen())
            file.close();
        if (!file.fileName().isEmpty())
            file.remove();
        file.setFileName(QString());
    }

    static inline int counter = 0;
    QString target;
    QFile file;
};

} // namespace

// Replaces the four characters &, <, > and " with entities, so "a<b&c" becomes "a&lt;b&amp;c";
// every other character passes through.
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

// Gives, for each table position read row by row, the item placed there, so items run down the
// columns. Count 5 with 2 columns gives 0, 3, 1, 4, 2: the rows are (0, 3), (1, 4), (2).
QVector<int> columnMajorOrder(int count, int columns)
{
    if (count <= 0)
        return {};
    // With 0 columns pos would never advance, and every item would land on position 0.
    if (columns < 1)
        columns = 1;
    QVector<int> itemAt(count, -1);
    int pos = 0;
    int row = 0; // the column being filled
    for (int item = 0; item < count; ++item) {
        itemAt[pos] = item;
        pos += columns;
        // When pos runs past the end, filling moves to the top of the next column.
        if (pos >= count) {
            ++row;
            pos = row;
        }
    }
    return itemAt;
}

QString mainPageHead(const ReportOptions &options)
{
    // Without head tags the pages are bare body fragments: no head, refresh or footer.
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
    // The database's message is escaped, as it may hold < or &.
    return mainPageHead(options) + QStringLiteral("Ошибка при обращении к базе данных<br><br>\n")
           + htmlEscape(errorText) + pageFooter(options);
}

QString channelPagePath(const QString &htmlBase, int number)
{
    // A base "report" and number 3 give "report3.htm".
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
    // An invalid period start means no statistics, so only the end is shown.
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
    // For a channel without checks last is -1, so the loop below does not run.
    if (first < 0)
        first = 0;
    while (first <= last) {
        // One group: the consecutive checks of one date.
        const QDate date = checks.at(first).checktime.date();
        int end = first + 1;
        // Only consecutive checks of one date form a group; a date that recurs after another date
        // starts a new group.
        while (end <= last && checks.at(end).checktime.date() == date)
            ++end;
        const int n = end - first;

        page += QStringLiteral("Дата проверки: ") + localeFormat.locale->toString(date, localeFormat.shortDateFormat)
                + QStringLiteral("<br><br>\n") + QString::fromUtf8(tableStart);
        // order holds offsets from first, so first + order.at(p) is the check at position p.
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
        // The last row is padded with a spacer and an empty cell per missing check, so it has as
        // many cells as a full row: 5 checks in 3 columns leave 2, and one pair is added.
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
    PageFile main(options.htmlFile);
    if (!main.open())
        return false;

    // On a database error only the error page is written; channel pages are left as they are.
    if (dbError)
        return main.commit(codec->fromUnicode(errorPageText(errorText, options)));

    QString text = mainPageHead(options);
    text += QStringLiteral("Статистика данных волновых форм (ODBC: ") + htmlEscape(options.odbc)
            + QLatin1Char(')');
    // The period shown comes from the first channel of the first station, guarded against an empty
    // tree.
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
                // With onlyNoData a channel is listed only when some check has a state other than
                // 1, so a channel without checks is left out.
                if (options.onlyNoData && !anyCheckNotOkIn(stations, i, j, k))
                    continue;
                // listed keeps pointers into stations, which is not changed while they are in use.
                listed.append({&st.sta, &loc.lcode, &loc.channels.at(k)});
            }
        }
    }

    const int columns = options.mainColumns < 1 ? 1 : options.mainColumns;
    const int n = listed.size();
    const QVector<int> order = columnMajorOrder(n, columns);
    int cells = 0;
    // pageNumber advances only when a page is written, so page numbers stay consecutive; a channel
    // whose page fails gets no link, and the next channel reuses its number.
    int pageNumber = 0;
    CheckTextWriter writer;
    for (int p = 0; p < n; ++p) {
        const ListedChannel &c = listed.at(order.at(p));
        const ChannelEntry &channel = *c.channel;
        ++cells;
        text += cells == 1 ? QStringLiteral("<tr>\n") : QStringLiteral("<td>&nbsp;&nbsp;</td>\n");
        text += QStringLiteral("<td");
        // A channel without checks gets no bgcolor at all.
        if (!channel.checks.isEmpty())
            text += QStringLiteral(" bgcolor=")
                    + channelViewColor(options.colors, channel.checks, options.view, options.choice)
                          .background.name();

        QString linkStart, linkEnd;
        const QString pagePath = channelPagePath(options.htmlBase, pageNumber);
        PageFile page(pagePath);
        if (page.open()) {
            if (page.commit(codec->fromUnicode(channelPageText(*c.sta, *c.lcode, channel, options, &writer)))) {
                // The link is the page's file name alone, percent-encoded, so it resolves relative
                // to the main page's directory.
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
            // Six empty cells stand for a spacer and the five cells of one channel; cells keeps
            // counting, so the row closes at columns.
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
    // The main page is committed after every channel page, and only its result is returned.
    return main.commit(codec->fromUnicode(text));
}
