#include "htmlreport.h"

#include "filereplace.h"
#include "formatsettings.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTextCodec>
#include <QUrl>

#include <limits>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace {

const char *const titleText = "Статистика данных волновых форм";
const char *const backLink = "<a href=\"javascript:history.go(-1)\">Назад</a>";
const char *const tableStart = "<table border=0 cellspacing=2 cellpadding=2>\n";

// Key of the date and time fields of a moment, whatever its time zone label.
qint64 fieldsKey(const QDateTime &value)
{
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
        static const QString process = QString::number(QCoreApplication::applicationPid());
        for (int attempt = 0; attempt < 100; ++attempt) {
            file.setFileName(target + QLatin1Char('.') + process + QLatin1Char('-')
                             + QString::number(++counter) + QStringLiteral(".tmp"));
            if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Text))
                return true;
            if (!file.exists())
                break; // not a name taken by another file: nothing can be made here
        }
        file.setFileName(QString());
        return false;
    }

    // Writes the page's bytes and puts the page in place. False when it could not be written
    // or put in place: the temporary file is gone and the old page stays.
    bool commit(const QByteArray &bytes)
    {
        bool ok = file.write(bytes) == bytes.size() && file.flush();
#ifndef Q_OS_WIN
        // A page that replaces another keeps the old page's permissions. (Qt's permission
        // calls ask the file system several times by name; this is asked once per page.)
        struct stat old, fresh;
        if (ok && ::stat(QFile::encodeName(target).constData(), &old) == 0
            && ::fstat(file.handle(), &fresh) == 0 && (old.st_mode & 07777) != (fresh.st_mode & 07777))
            ::fchmod(file.handle(), old.st_mode & 07777);
#endif
        file.close();
        ok = ok && file.error() == QFileDevice::NoError && replaceFile(file.fileName(), target);
        if (ok)
            file.setFileName(QString());
        else
            discard();
        return ok;
    }

private:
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

// What the pages of one report share: the options, the fixed texts, and the texts that many
// pages repeat (check times, dates, the period, the colours of the states), each made once.
class PageWriter
{
public:
    explicit PageWriter(const ReportOptions &options)
        : options(options), head(channelPageHead(options)), back(QString::fromUtf8(backLink)),
          footer(pageFooter(options)), columns(options.checkColumns < 1 ? 1 : options.checkColumns)
    {
        // State 0, state 1 and every other state (a data error) have a colour each.
        for (int state = 0; state < 3; ++state) {
            const ViewColor color = stateViewColor(options.colors, state);
            stateCells[state] = QStringLiteral("<td bgcolor=") + color.background.name() + QLatin1Char('>');
            if (color.text == Qt::white)
                stateCells[state] += QStringLiteral("<font color=white>");
        }
    }

    // Appends the channel's page; gap is its gap text.
    void append(QString &page, const QString &sta, const QString &lcode, const ChannelEntry &channel,
                const QString &gap);

    // The colour name of a channel's cell on the main page.
    const QString &colorName(const QColor &color)
    {
        auto it = colorNames.find(color.rgba());
        if (it == colorNames.end())
            it = colorNames.insert(color.rgba(), color.name());
        return it.value();
    }

    // dateTimeText of a period bound; the channels of one refresh share theirs.
    const QString &dateTime(const QDateTime &value)
    {
        auto it = dateTimes.find(fieldsKey(value));
        if (it == dateTimes.end())
            it = dateTimes.insert(fieldsKey(value), dateTimeText(localeFormat, value));
        return it.value();
    }

    CheckTextWriter checkTexts;

private:
    const QString &dateText(const QDate &date)
    {
        auto it = dates.find(date.toJulianDay());
        if (it == dates.end())
            it = dates.insert(date.toJulianDay(),
                              localeFormat.locale->toString(date, localeFormat.shortDateFormat));
        return it.value();
    }

    const ReportOptions &options;
    const QString head;
    const QString back;
    const QString footer;
    const int columns;
    QString stateCells[3];
    QHash<QRgb, QString> colorNames;
    QHash<qint64, QString> dateTimes;
    QHash<qint64, QString> dates;
};

void PageWriter::append(QString &page, const QString &sta, const QString &lcode, const ChannelEntry &channel,
                        const QString &gap)
{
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

        page += QStringLiteral("Дата проверки: ");
        page += dateText(date);
        page += QLatin1String("<br><br>\n");
        page += QLatin1String(tableStart);
        const QVector<int> order = columnMajorOrder(n, columns);
        int cells = 0;
        for (int p = 0; p < n; ++p) {
            const CheckEntry &check = checks.at(first + order.at(p));
            ++cells;
            page += cells == 1 ? QLatin1String("<tr>\n") : QLatin1String("<td>&nbsp;</td>\n");
            page += stateCells[check.state == 0 ? 0 : check.state == 1 ? 1 : 2];
            page += checkTexts.text(check, true);
            page += QLatin1String("</td>\n");
            if (cells == columns) {
                page += QLatin1String("</tr>\n");
                cells = 0;
            }
        }
        const int rest = n % columns;
        if (rest != 0) {
            for (int i = rest; i < columns; ++i)
                page += QLatin1String("<td>&nbsp;</td>\n<td>&nbsp;</td>\n");
            page += QLatin1String("</tr>\n");
        }
        page += QLatin1String("</table><br>\n");
        first = end;
    }
    page += back;
    page += footer;
}

} // namespace

bool operator==(const ReportOptions &a, const ReportOptions &b)
{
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
           + errorText.toHtmlEscaped() + pageFooter(options);
}

QString channelPagePath(const QString &htmlBase, int number)
{
    return htmlBase + intText(number) + QStringLiteral(".htm");
}

QString channelPageText(const QString &sta, const QString &lcode, const ChannelEntry &channel,
                        const ReportOptions &options)
{
    PageWriter writer(options);
    QString page;
    writer.append(page, sta, lcode, channel, channelGapText(channel));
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

// The report being written: its own copy of the tree and the options, the main page's temporary
// file, and where the walk over the main grid stands.
struct ReportWriter::State
{
    State(const QVector<StationEntry> &stations, bool dbError, const QString &errorText,
          const ReportOptions &options)
        : stations(stations), dbError(dbError), errorText(errorText), options(options),
          codec(pageCodec(this->options)), main(this->options.htmlFile), pages(this->options),
          columns(this->options.mainColumns < 1 ? 1 : this->options.mainColumns)
    {
    }

    void begin();
    void writeCell();
    void finish();

    const QVector<StationEntry> stations;
    const bool dbError;
    const QString errorText;
    const ReportOptions options;
    QTextCodec *const codec;
    PageFile main;
    PageWriter pages;
    const int columns;

    bool begun = false;
    bool finished = false;
    bool succeeded = false;
    QString text; // the main page so far
    QVector<ListedChannel> listed;
    QVector<int> order;
    int position = 0; // the next position of the main grid
    int cells = 0;
    int pageNumber = 0;
    QString page;
};

// Opens the main page's temporary file (without it nothing is written), writes the error page
// after a failed refresh, or lists the channels and starts the main page's text.
void ReportWriter::State::begin()
{
    begun = true;
    if (!main.open()) {
        finished = true;
        return;
    }
    if (dbError) {
        succeeded = main.commit(codec->fromUnicode(errorPageText(errorText, options)));
        finished = true;
        return;
    }

    text = mainPageHead(options);
    text += QStringLiteral("Статистика данных волновых форм (ODBC: ") + options.odbc.toHtmlEscaped()
            + QLatin1Char(')');
    if (!stations.isEmpty() && !stations.at(0).locations.isEmpty()
        && !stations.at(0).locations.at(0).channels.isEmpty()) {
        const ChannelEntry &firstChannel = stations.at(0).locations.at(0).channels.at(0);
        text += QStringLiteral("<br>за период от ") + pages.dateTime(firstChannel.periodStart)
                + QStringLiteral(" до ") + pages.dateTime(firstChannel.periodEnd);
    }
    text += QStringLiteral("<br><br>\n") + QString::fromUtf8(tableStart);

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
    order = columnMajorOrder(listed.size(), columns);
}

// The main grid's cell at the current position, with its channel's page.
void ReportWriter::State::writeCell()
{
    const ListedChannel &c = listed.at(order.at(position++));
    const ChannelEntry &channel = *c.channel;
    const QString gap = channelGapText(channel);
    ++cells;
    text += cells == 1 ? QLatin1String("<tr>\n") : QLatin1String("<td>&nbsp;&nbsp;</td>\n");
    text += QLatin1String("<td");
    if (!channel.checks.isEmpty()) {
        text += QLatin1String(" bgcolor=");
        text += pages.colorName(
            channelViewColor(options.colors, channel.checks, options.view, options.choice).background);
    }

    bool linked = false;
    const QString pagePath = channelPagePath(options.htmlBase, pageNumber);
    PageFile file(pagePath);
    if (file.open()) {
        page.resize(0);
        pages.append(page, *c.sta, *c.lcode, channel, gap);
        linked = file.commit(codec->fromUnicode(page));
    }

    text += QLatin1String(">&nbsp;&nbsp;&nbsp;&nbsp;</td>\n<td><b>");
    text += c.sta->toHtmlEscaped();
    text += QLatin1String("&nbsp;:</td>\n<td>");
    text += channel.chan.toHtmlEscaped();
    text += QLatin1String("&nbsp;:</td>\n<td>");
    text += locationText(*c.lcode).toHtmlEscaped();
    text += QLatin1String("</td>\n<td>");
    if (linked) {
        text += QLatin1String("<a href=\"");
        // Pages lie beside the main page and are linked by their file name alone.
        text += QLatin1String(QUrl::toPercentEncoding(QFileInfo(pagePath).fileName()));
        text += QLatin1String("\">");
        text += gap;
        text += QLatin1String("</a>");
        ++pageNumber;
    } else {
        text += gap;
    }
    text += QLatin1String("</td>\n");
    if (cells == columns) {
        text += QLatin1String("</tr>\n");
        cells = 0;
    }
}

// Pads the last row and puts the main page in place.
void ReportWriter::State::finish()
{
    const int rest = listed.size() % columns;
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
    succeeded = main.commit(codec->fromUnicode(text));
    finished = true;
}

ReportWriter::ReportWriter(const QVector<StationEntry> &stations, bool dbError, const QString &errorText,
                           const ReportOptions &options)
    : d(new State(stations, dbError, errorText, options))
{
}

ReportWriter::~ReportWriter() = default;

bool ReportWriter::writeSome(const QDeadlineTimer &deadline)
{
    if (!d->begun) {
        d->begin();
        if (d->finished || deadline.hasExpired())
            return d->finished;
    }
    while (!d->finished) {
        if (d->position < d->listed.size())
            d->writeCell();
        else
            d->finish();
        if (deadline.hasExpired())
            break;
    }
    return d->finished;
}

bool ReportWriter::isFor(const QVector<StationEntry> &stations, bool dbError, const QString &errorText,
                         const ReportOptions &options) const
{
    return stations.constData() == d->stations.constData() && stations.size() == d->stations.size()
           && dbError == d->dbError && errorText == d->errorText && options == d->options;
}

bool ReportWriter::isFinished() const
{
    return d->finished;
}

bool ReportWriter::succeeded() const
{
    return d->succeeded;
}

bool writeReport(const QVector<StationEntry> &stations, bool dbError, const QString &errorText,
                 const ReportOptions &options)
{
    ReportWriter writer(stations, dbError, errorText, options);
    writer.writeSome(QDeadlineTimer(QDeadlineTimer::Forever));
    return writer.succeeded();
}
