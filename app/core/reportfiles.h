#pragma once
// The names of one report's files, and the rule that tells whether a name in its folder is one
// of them. Nothing else in the program makes or reads these names.
//
// A report is its main page, its channel pages (the base, a page number as channelPagePath
// writes it, ".htm"), their
// temporary files and its lock file. A name that only begins with the base is another report's.
// A temporary file is named after its page and its writer: "<page>.<machine>-<pid>-<n>.tmp",
// where machine is eight hexadecimal digits that stand for this machine. When that name would
// pass the file system's limit on a name, the page's name is shortened and a digest of the
// main page's name and the page's number stand in for the rest:
// "<first part of page>~<digest><m or number>.<machine>-<pid>-<n>.tmp". The lock file is
// "<main page>.lock", shortened alike to "<first part of main page>~<digest>.lock".

#include <QString>
#include <QVector>

class ReportFiles
{
public:
    // htmlBase is htmlFile without its extension, in the same folder.
    ReportFiles(const QString &htmlFile, const QString &htmlBase);

    const QString &mainPage() const { return main; }
    // Channel page number n (the number as integer text of the report's locale).
    QString channelPage(int number) const;
    // Beside the main page, by its absolute path.
    QString lockFile() const;
    // The folder of the pages, absolute.
    const QString &folder() const { return dir; }

    // This process's count-th temporary file for the main page (number < 0) or channel page
    // number: beside the page, by its absolute path, and with a name within the limit on a name
    // whenever the page's name is.
    QString temporaryFile(int number, quint64 count) const;

    enum class Kind {
        Foreign, // not a file of this report
        MainPage,
        ChannelPage,
        Temporary,
        LockFile,
    };
    struct Name
    {
        Kind kind = Kind::Foreign;
        // For Temporary: the writer's machine (empty for names of the form "<page>.<pid>-<n>.tmp"
        // that name none).
        QString machine;
    };
    // What a file name (without its folder) of the report's folder is to this report.
    Name classify(const QString &fileName) const;

    // Another report of the same folder some of whose page names are this one's by the naming
    // rule: one base for both (rep.htm and rep.html), one base that is the other's and a number
    // (zrd_statis.htm and zrd_statis2.htm, its page 2), or one's main page a page of the other.
    // Such reports cannot both be whole.
    bool sharesNamesWith(const ReportFiles &other) const;
    // The reports of the folder that share names with this one and stand: their lock file (by its
    // name, shortened or not) and their main page. Names compare as the system compares them.
    QVector<ReportFiles> reportsSharingNames() const;

    // The eight hexadecimal digits that stand for this machine in temporary names.
    static const QString &thisMachine();
    // The longest file name the file system takes, in the units it counts.
    static int nameLimit();
    // The length of a file name in those units.
    static int nameLength(const QString &fileName);

private:
    bool isChannelPageName(const QString &fileName) const;
    QString pageName(int number) const;
    QString fitted(const QString &name, const QString &tag, const QString &ending) const;

    QString main;
    QString base;
    QString dir;
    QString mainName;
    QString baseName;
    QString digest; // of mainName, for the shortened names
    QString lockName;
};

// The report's base: its main page's path ("/" separators) without the extension of its file
// name.
QString htmlBaseOf(const QString &htmlFile);

// File name of channel page number n of the report whose base is htmlBase.
QString channelPagePath(const QString &htmlBase, int number);
