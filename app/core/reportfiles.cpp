#include "reportfiles.h"

#include "formatsettings.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>

#ifndef Q_OS_WIN
#include <climits>
#endif

namespace {

// Names compare as the system's file names do: without regard to case on Windows.
#ifdef Q_OS_WIN
constexpr Qt::CaseSensitivity nameCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity nameCase = Qt::CaseSensitive;
#endif

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, nameCase) == 0;
}

QString hexDigest(const QByteArray &bytes, int digits)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().left(digits));
}

const QString &processText()
{
    static const QString text = QString::number(QCoreApplication::applicationPid());
    return text;
}

// A page number exactly as channelPagePath writes it: the locale's digits, no leading zero.
bool isPageNumber(const QString &text)
{
    if (text.isEmpty())
        return false;
    bool ok = false;
    const int number = localeFormat.locale->toInt(text, &ok);
    return ok && number >= 0 && localeFormat.locale->toString(number) == text;
}

} // namespace

ReportFiles::ReportFiles(const QString &htmlFile, const QString &htmlBase)
    : main(htmlFile), base(htmlBase), dir(QFileInfo(htmlFile).absolutePath()),
      mainName(QFileInfo(htmlFile).fileName()), baseName(QFileInfo(htmlBase).fileName()),
      digest(hexDigest(mainName.toUtf8(), 16)), lockName(fitted(mainName, QString(), QStringLiteral(".lock")))
{
}

QString ReportFiles::channelPage(int number) const
{
    return channelPagePath(base, number);
}

QString ReportFiles::lockFile() const
{
    return dir + QLatin1Char('/') + lockName;
}

// name + ending, or as much of name as leaves room for a digest of the main page's name (and
// the page's tag) and the ending within the limit on a name.
QString ReportFiles::fitted(const QString &name, const QString &tag, const QString &ending) const
{
    if (nameLength(name + ending) <= nameLimit())
        return name + ending;
    const QString rest = QLatin1Char('~') + digest + tag + ending;
    const int room = nameLimit() - nameLength(rest);
    QString start = name;
    while (!start.isEmpty() && nameLength(start) > room) {
        start.chop(1);
        if (!start.isEmpty() && start.at(start.size() - 1).isHighSurrogate())
            start.chop(1);
    }
    return start + rest;
}

QString ReportFiles::pageName(int number) const
{
    return number < 0 ? mainName : channelPagePath(baseName, number);
}

QString ReportFiles::temporaryFile(int number, quint64 count) const
{
    const QString writer = QLatin1Char('.') + thisMachine() + QLatin1Char('-') + processText()
                           + QLatin1Char('-') + QString::number(count) + QStringLiteral(".tmp");
    const QString tag = number < 0 ? QStringLiteral("m") : QString::number(number);
    return dir + QLatin1Char('/') + fitted(pageName(number), tag, writer);
}

bool ReportFiles::isChannelPageName(const QString &fileName) const
{
    const int digits = fileName.size() - baseName.size() - 4;
    return digits > 0 && fileName.startsWith(baseName, nameCase)
           && fileName.endsWith(QLatin1String(".htm"), nameCase)
           && isPageNumber(fileName.mid(baseName.size(), digits));
}

ReportFiles::Name ReportFiles::classify(const QString &fileName) const
{
    Name name;
    if (sameName(fileName, mainName)) {
        name.kind = Kind::MainPage;
    } else if (isChannelPageName(fileName)) {
        name.kind = Kind::ChannelPage;
    } else if (sameName(fileName, lockName)) {
        name.kind = Kind::LockFile;
    } else if (fileName.endsWith(QLatin1String(".tmp"))) {
        // A page's name may hold any character, a line break too.
        const auto anything = QRegularExpression::DotMatchesEverythingOption;
        static const QRegularExpression named(QStringLiteral("^(.+)\\.([0-9a-f]{8})-[0-9]+-[0-9]+\\.tmp\\z"),
                                              anything);
        static const QRegularExpression older(QStringLiteral("^(.+)\\.[0-9]+-[0-9]+\\.tmp\\z"), anything);
        static const QRegularExpression shortened(QStringLiteral("^(.*)~([0-9a-f]{16})(m|[0-9]+)\\z"),
                                                  anything);
        QRegularExpressionMatch m = named.match(fileName);
        if (m.hasMatch()) {
            name.machine = m.captured(2);
        } else {
            m = older.match(fileName);
            if (!m.hasMatch())
                return name;
        }
        const QString page = m.captured(1);
        bool ours = sameName(page, mainName) || isChannelPageName(page);
        if (!ours && !name.machine.isEmpty()) {
            const QRegularExpressionMatch s = shortened.match(page);
            if (s.hasMatch() && s.captured(2) == digest) {
                const QString tag = s.captured(3);
                bool number = false;
                const int n = tag.toInt(&number);
                const QString full = tag == QLatin1String("m")                       ? mainName
                                     : number && n >= 0 && QString::number(n) == tag ? pageName(n)
                                                                                     : QString();
                ours = !full.isEmpty() && full.startsWith(s.captured(1), nameCase);
            }
        }
        if (ours)
            name.kind = Kind::Temporary;
    }
    return name;
}

bool ReportFiles::sharesNamesWith(const ReportFiles &other) const
{
    if (!sameName(other.dir, dir) || sameName(other.mainName, mainName))
        return false;
    if (sameName(other.baseName, baseName) || isChannelPageName(other.mainName)
        || other.isChannelPageName(mainName))
        return true;
    // One base and a number: the longer one's pages are pages of the shorter one, unless the
    // number starts with a zero.
    const auto numberAfter = [](const QString &longer, const QString &shorter) {
        if (longer.size() <= shorter.size() || !longer.startsWith(shorter, nameCase))
            return false;
        const QString digits = longer.mid(shorter.size());
        return isPageNumber(digits) && digits != localeFormat.locale->toString(0);
    };
    return numberAfter(other.baseName, baseName) || numberAfter(baseName, other.baseName);
}

QVector<ReportFiles> ReportFiles::reportsSharingNames() const
{
    QVector<ReportFiles> sharing;
    const QString ending = QStringLiteral(".lock");
    const QDir folder(dir);
    const QStringList locks = folder.entryList({QLatin1Char('*') + ending}, QDir::Files | QDir::Hidden);
    static const QRegularExpression shortened(QStringLiteral("^(.*)~([0-9a-f]{16})\\.lock\\z"),
                                              QRegularExpression::DotMatchesEverythingOption);
    QStringList names; // of the folder, listed once and only for a shortened lock name
    bool listed = false;
    for (const QString &lock : locks) {
        if (sameName(lock, lockName))
            continue;
        // The main pages whose lock this is: the name before ".lock", or for a shortened lock
        // name those that begin with its first part and whose name gives its digest.
        QStringList mains{lock.left(lock.size() - ending.size())};
        const QRegularExpressionMatch s = shortened.match(lock);
        if (s.hasMatch()) {
            if (!listed)
                names = folder.entryList(QDir::Files | QDir::Hidden);
            listed = true;
            for (const QString &name : qAsConst(names))
                if (name.startsWith(s.captured(1), nameCase) && hexDigest(name.toUtf8(), 16) == s.captured(2))
                    mains << name;
        }
        for (const QString &otherMain : qAsConst(mains)) {
            if (otherMain.isEmpty())
                continue;
            const QString otherFile = dir + QLatin1Char('/') + otherMain;
            const ReportFiles other(otherFile, htmlBaseOf(otherFile));
            // A lock file stays when its report is renamed or removed, or was never written: only
            // a report whose main page stands is another report.
            if (sameName(other.lockName, lock) && sharesNamesWith(other) && QFileInfo::exists(otherFile))
                sharing.append(other);
        }
    }
    return sharing;
}

const QString &ReportFiles::thisMachine()
{
    // The machine's own id and its name: copies of one system image share the first.
    static const QString machine = hexDigest(
        QSysInfo::machineUniqueId() + '\n' + QSysInfo::machineHostName().toUtf8(), 8);
    return machine;
}

int ReportFiles::nameLimit()
{
#ifdef Q_OS_WIN
    return 255; // UTF-16 units
#else
    return NAME_MAX; // bytes
#endif
}

int ReportFiles::nameLength(const QString &fileName)
{
#ifdef Q_OS_WIN
    return fileName.size();
#else
    return QFile::encodeName(fileName).size();
#endif
}

QString htmlBaseOf(const QString &htmlFile)
{
    const int dot = htmlFile.lastIndexOf(QLatin1Char('.'));
    const int slash = htmlFile.lastIndexOf(QLatin1Char('/'));
    return dot >= 0 && slash < dot ? htmlFile.left(dot) : htmlFile;
}

QString channelPagePath(const QString &htmlBase, int number)
{
    return htmlBase + localeFormat.locale->toString(number) + QStringLiteral(".htm");
}
