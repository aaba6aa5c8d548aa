/*
 * Tests the file and path helpers: trailing separators, splitting a path into name and directory,
 * case-insensitive environment lookup, the Windows directory, splitting the command line into
 * names and values, recreating a file empty, filtered directory listing, recursive removal of a
 * directory's contents and a few library constants. Most tests build their own files inside a
 * QTemporaryDir that is removed when the test returns. main gives QCoreApplication a made-up
 * command line, which the argument split reads, while Qt Test parses the real one. Environment
 * tests unset what they set so rows and tests do not see each other's values.
 */
#include <QtTest>

#include "commandline.h"
#include "files.h"
#include "librarystatics.h"

#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>

// Files, paths, the environment, directory listing and the command line. The program runs with
// a command line of its own (see main below), so the argument split sees known arguments.
class TestFiles : public QObject
{
    Q_OBJECT

    static void writeFile(const QString &path, const QByteArray &data = "x")
    {
        // On failure QVERIFY2 returns from this helper only; the test that called it records the
        // failure and goes on.
        QFile f(path);
        QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
        f.write(data);
    }

private slots:
    void trailingSlash_data();
    void trailingSlash();
    void pathSplit_data();
    void pathSplit();

    void environmentIgnoresCase_data();
    void environmentIgnoresCase();
    void windowsDir_data();
    void windowsDir();

    void arguments();

    void recreate();
    void recreateRefused();

    void listing();
    void removeContents();
    void removeContentsEmpty();
    void removeContentsStopsAtFailure();
    void removeContentsRelative();

    void statics();
};

void TestFiles::trailingSlash_data()
{
    // The empty path stays empty instead of becoming a lone slash.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("result");
    // clang-format off
    QTest::newRow("empty") << "" << "";
    // A path without a trailing separator gets a forward slash: "/home" becomes "/home/".
    QTest::newRow("plain") << "/home" << "/home/";
    QTest::newRow("slash") << "/home/" << "/home/";
    // A trailing backslash already counts as a separator, so nothing is appended.
    QTest::newRow("backslash") << "C:\\data\\" << "C:\\data\\";
    QTest::newRow("relative") << "a" << "a/";
    // The root path already ends in a slash and stays "/".
    QTest::newRow("root") << "/" << "/";
    // clang-format on
}

void TestFiles::trailingSlash()
{
    QFETCH(QString, path);
    QFETCH(QString, result);
    // addTrailingSlash changes the string in place.
    addTrailingSlash(path);
    QCOMPARE(path, result);
}

void TestFiles::pathSplit_data()
{
    // The split is at the last slash, which stays with the directory: "C:/data/report.htm" gives
    // name "report.htm" and directory "C:/data/".
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("dir");
    // clang-format off
    QTest::newRow("drive path") << "C:/data/report.htm" << "report.htm" << "C:/data/";
    // A name with no directory part gets "./" as its directory.
    QTest::newRow("bare name") << "report.htm" << "report.htm" << "./";
    QTest::newRow("absolute") << "/var/log/x.log" << "x.log" << "/var/log/";
    // A path ending in a slash gives an empty name and the whole path as directory.
    QTest::newRow("directory") << "/tmp/" << "" << "/tmp/";
    // clang-format on
}

void TestFiles::pathSplit()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QFETCH(QString, dir);
    // The preset text proves that splitPath writes the directory in every row.
    QString gotDir = QStringLiteral("unchanged");
    QCOMPARE(splitPath(path, &gotDir), name);
    QCOMPARE(gotDir, dir);
    // A null directory pointer is allowed and gives the same name.
    QCOMPARE(splitPath(path, nullptr), name);
}

void TestFiles::environmentIgnoresCase_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("result");
    // clang-format off
    QTest::newRow("upper stored, lower asked") << QByteArray("PM_TEST_WINDIR") << QByteArray("C:\\Win")
                                               << "pm_test_windir" << "C:\\Win";
    // Names match in any mix of case on either side.
    QTest::newRow("mixed") << QByteArray("Pm_Test_Mixed") << QByteArray("v=1") << "PM_TEST_MIXED" << "v=1";
    QTest::newRow("exact") << QByteArray("PM_TEST_EXACT") << QByteArray("ok") << "PM_TEST_EXACT" << "ok";
    // A variable set to an empty value reads as an empty string.
    QTest::newRow("empty value") << QByteArray("PM_TEST_EMPTY") << QByteArray("") << "pm_test_empty" << "";
    // Nothing is stored for this row; a missing variable also gives an empty string, and the read
    // flag is still expected true.
    QTest::newRow("missing") << QByteArray() << QByteArray() << "PM_TEST_NOT_SET_ANYWHERE" << "";
    // The whole name must match: a stored name that only begins with the asked name is not found.
    QTest::newRow("prefix only") << QByteArray("PM_TEST_PREFIXED") << QByteArray("no") << "PM_TEST_PREFIX"
                                 << "";
    // clang-format on
}

void TestFiles::environmentIgnoresCase()
{
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, value);
    QFETCH(QString, asked);
    QFETCH(QString, result);
    // An empty stored name means the row sets nothing.
    if (!stored.isEmpty())
        QVERIFY(qputenv(stored.constData(), value));
    bool read = false;
    QCOMPARE(environmentVariable(asked, &read), result);
    QVERIFY(read);
    QCOMPARE(environmentVariable(asked, nullptr), result);
    // Unsetting afterwards keeps this row's variable away from later rows and tests.
    if (!stored.isEmpty())
        qunsetenv(stored.constData());
}

void TestFiles::windowsDir_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("result");
    // clang-format off
    QTest::newRow("backslashes") << QByteArray("C:\\Windows") << "C:/Windows/";
    QTest::newRow("trailing backslash") << QByteArray("C:\\Windows\\") << "C:/Windows/";
    QTest::newRow("slashes") << QByteArray("C:/WINNT/") << "C:/WINNT/";
    // A null value sets nothing, and an unset variable gives an empty string.
    QTest::newRow("not set") << QByteArray() << "";
    // clang-format on
}

void TestFiles::windowsDir()
{
    QFETCH(QByteArray, value);
    QFETCH(QString, result);
    // Both spellings are removed first so a value from the outer environment cannot leak into the
    // row.
    qunsetenv("windir");
    qunsetenv("WINDIR");
    if (!value.isNull())
        qputenv("WINDIR", value);
    QCOMPARE(windowsDirectory(), result);
    qunsetenv("WINDIR");
}

void TestFiles::arguments()
{
    // main started the application with: <this program> a=1 b c=x=y =x "" d=
    CommandLine args;
    // The stale entries show that readArguments replaces both lists instead of appending to them.
    args.names << "stale";
    args.values << "stale";
    readArguments(args);
    // Worked split of the command line from main: argument 0 is left out; "c=x=y" splits at the
    // first '=' into c and "x=y"; "=x" has an empty name; "" gives an empty name and value; "b"
    // and "d=" both give an empty value.
    QCOMPARE(args.names, (QStringList{"a", "b", "c", "", "", "d"}));
    QCOMPARE(args.values, (QStringList{"1", "", "x=y", "x", "", ""}));

    QStringList names{"keep"};
    // With either output list null, nothing is written to the other list either.
    splitArguments(&names, nullptr);
    QCOMPARE(names, QStringList{"keep"});
    QStringList values{"keep"};
    splitArguments(nullptr, &values);
    QCOMPARE(values, QStringList{"keep"});
}

void TestFiles::recreate()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString path = tmp.filePath("old.txt");
    writeFile(path, "old contents");

    // Both text and binary mode are tried on the same existing file.
    for (bool text : {false, true}) {
        QFile f(path);
        QVERIFY(recreateFile(f, text));
        QVERIFY(f.isOpen());
        // The old contents are gone: the reopened file is empty.
        QCOMPARE(f.size(), qint64(0));
        QCOMPARE(bool(f.openMode() & QIODevice::Text), text);
        // Masking with ReadWrite leaves WriteOnly, so the file is opened for writing and not for
        // reading.
        QCOMPARE(f.openMode() & QIODevice::ReadWrite, QIODevice::WriteOnly);
        f.write("new");
        f.close();
        // After closing, only the three new bytes are on disk.
        QCOMPARE(QFileInfo(path).size(), qint64(3));
    }

    // A file that does not exist yet is simply created and opened.
    QFile fresh(tmp.filePath("fresh.txt"));
    QVERIFY(recreateFile(fresh, false));
    QVERIFY(fresh.isOpen());
}

void TestFiles::recreateRefused()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    // A path that exists and cannot be removed as a file: a directory that holds a file.
    QVERIFY(QDir(tmp.path()).mkpath("busy"));
    writeFile(tmp.filePath("busy/inside.txt"));
    QFile f(tmp.filePath("busy"));
    // recreateFile fails, leaves the file closed and does not touch what the directory holds.
    QVERIFY(!recreateFile(f, false));
    QVERIFY(!f.isOpen());
    QVERIFY(QFileInfo::exists(tmp.filePath("busy/inside.txt")));

    // A file in a directory that does not exist cannot be opened.
    QFile g(tmp.filePath("missing/x.txt"));
    // The missing parent directory is not created, so opening fails.
    QVERIFY(!recreateFile(g, true));
}

void TestFiles::listing()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString dir = tmp.path();
    writeFile(dir + "/b.txt");
    writeFile(dir + "/A.TXT");
    writeFile(dir + "/.hidden.cfg");
    writeFile(dir + "/noext");
    QVERIFY(QDir(dir).mkpath("sub.d"));
    QVERIFY(QDir(dir).mkpath("Zdir.x"));
    QVERIFY(QDir(dir).mkpath("plain"));

    // The stale entry shows that listDirectory replaces the list's contents.
    QStringList out{"stale"};
    listDirectory(dir, out, false, allEntriesFilter);
    // Directories come before files and names sort ignoring case (sub.d before Zdir.x, A.TXT
    // before b.txt); the hidden file is listed, and neither name without a dot, "noext" or
    // "plain", appears in any listing here.
    QCOMPARE(out, (QStringList{"sub.d", "Zdir.x", ".hidden.cfg", "A.TXT", "b.txt"}));

    listDirectory(dir, out, false, filesFilter);
    QCOMPARE(out, (QStringList{".hidden.cfg", "A.TXT", "b.txt"}));

    listDirectory(dir, out, true, QDir::Dirs | QDir::NoDotAndDotDot);
    // With true each entry carries the directory path in front of its name.
    QCOMPARE(out, (QStringList{dir + "/sub.d", dir + "/Zdir.x"}));

    // A directory that does not exist gives an empty list.
    listDirectory(dir + "/nothing-here", out, true, allEntriesFilter);
    QVERIFY(out.isEmpty());
}

void TestFiles::removeContents()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString top = tmp.filePath("top");
    const QString target = tmp.filePath("target");
    QVERIFY(QDir().mkpath(top + "/sub/deeper"));
    QVERIFY(QDir().mkpath(top + "/.hiddendir"));
    QVERIFY(QDir().mkpath(target + "/kept"));
    writeFile(top + "/a.txt");
    writeFile(top + "/.hidden");
    writeFile(top + "/sub/.hidden2");
    writeFile(top + "/sub/deeper/x");
    writeFile(top + "/.hiddendir/y");
    writeFile(target + "/keep.txt");
    writeFile(target + "/kept/also.txt");
    const QString outsideFile = tmp.filePath("outside.txt");
    writeFile(outsideFile);
    // Links to a directory, to a file and to nothing, one of them inside a subdirectory, check
    // that the removal deletes links without following them.
    QVERIFY(QFile::link(target, top + "/link-to-dir"));
    QVERIFY(QFile::link(target, top + "/sub/deeper/link-to-dir"));
    QVERIFY(QFile::link(outsideFile, top + "/link-to-file"));
    QVERIFY(QFile::link(tmp.filePath("gone"), top + "/broken-link"));

    // Hidden files, hidden directories, nested levels and links all go, and the call reports
    // success.
    QVERIFY(removeDirectoryContents(top));

    // The directory itself is kept; only its contents are removed.
    QVERIFY(QFileInfo(top).isDir());
    // QDir::System is needed for broken links to be listed, and Hidden for dot names.
    const QStringList left = QDir(top).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                 | QDir::NoDotAndDotDot);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(", ")));
    // The links went; what they pointed at did not.
    QVERIFY(QFileInfo::exists(target + "/keep.txt"));
    QVERIFY(QFileInfo::exists(target + "/kept/also.txt"));
    QVERIFY(QFileInfo::exists(outsideFile));
}

void TestFiles::removeContentsEmpty()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    // An empty directory counts as success and stays in place.
    QVERIFY(removeDirectoryContents(tmp.path()));
    QVERIFY(QFileInfo(tmp.path()).isDir());
}

void TestFiles::removeContentsStopsAtFailure()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString top = tmp.filePath("top");
    // The test relies on a_locked being visited before z.txt.
    QVERIFY(QDir().mkpath(top + "/a_locked"));
    writeFile(top + "/a_locked/f");
    writeFile(top + "/z.txt");

    // A directory whose entries cannot be removed: read-only for an ordinary user, immutable for root.
    const QString locked = top + "/a_locked";
    bool immutable = false;
    // Permission bits do not stop root, so as root the directory is made immutable instead; if
    // chattr is unavailable the test is skipped.
    if (geteuid() == 0) {
        immutable = QProcess::execute("chattr", {"+i", locked}) == 0;
        if (!immutable)
            QSKIP("running as root without chattr: no directory can be made undeletable");
    } else {
        // Without write permission on the directory, its entries cannot be unlinked.
        QVERIFY(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }

    // The results are taken before the directory is unlocked, and the checks come after it,
    // because a failing QVERIFY returns at once and would leave a directory QTemporaryDir could
    // not remove.
    const bool removed = removeDirectoryContents(top);
    const bool fileKept = QFileInfo::exists(locked + "/f");
    const bool laterKept = QFileInfo::exists(top + "/z.txt");

    // Restoring the directory lets QTemporaryDir delete it when the test returns.
    if (immutable)
        QProcess::execute("chattr", {"-i", locked});
    else
        QFile::setPermissions(locked,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QVERIFY(!removed);
    QVERIFY(fileKept);
    // The walk stopped at the first failure: the later entry is still there.
    QVERIFY(laterKept);
}

void TestFiles::removeContentsRelative()
{
    // A path relative to the working directory reaches the same entries as its absolute form.
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    QVERIFY(QDir().mkpath(tmp.filePath("rel/top/sub")));
    writeFile(tmp.filePath("rel/top/a.txt"));
    writeFile(tmp.filePath("rel/top/sub/b.txt"));
    // An entry whose name begins with ':' is included; Qt reads a path starting with ':' as a
    // resource path.
    writeFile(tmp.filePath("rel/top/:colon"));
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(tmp.path()));
    const bool removed = removeDirectoryContents(QStringLiteral("rel/top"));
    // The working directory is restored right after the call, before any check can return early.
    QDir::setCurrent(before);

    QVERIFY(removed);
    QVERIFY(QFileInfo(tmp.filePath("rel/top")).isDir());
    QVERIFY(QDir(tmp.filePath("rel/top"))
                .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
}

void TestFiles::statics()
{
    // The library's zero date and zero date-time are checked against these fixed values, the time
    // at midnight in local time.
    QCOMPARE(zeroDate, QDate(1899, 12, 30));
    QCOMPARE(zeroDateTime.date(), zeroDate);
    QCOMPARE(zeroDateTime.time(), QTime(0, 0));
    QCOMPARE(zeroDateTime.timeSpec(), Qt::LocalTime);
    // The special character codes are the decimal codes of '"' and '`' written as text.
    QCOMPARE(specialCharCodes[0], QString::number(int('"')));
    QCOMPARE(specialCharCodes[1], QString::number(int('`')));
    // The entity texts are stored without their closing ';'.
    QCOMPARE(angleEntities[0] + ";", QStringLiteral("&lt;"));
    QCOMPARE(angleEntities[1] + ";", QStringLiteral("&gt;"));
    QCOMPARE(angleBrackets[0], QStringLiteral("<"));
    QCOMPARE(angleBrackets[1], QStringLiteral(">"));
}

// The application gets a command line with known arguments; argument 0 is this program's own
// path, so the split leaves it out. Qt Test itself sees only the real command line.
int main(int argc, char *argv[])
{
    // /proc/self/exe resolves to the running program's own path, which becomes argument 0.
    const QByteArray self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().toLocal8Bit();
    // QCoreApplication keeps the argv pointers, so these buffers and self must live until main
    // returns, which they do as locals of main.
    QByteArray extra[] = {"a=1", "b", "c=x=y", "=x", "", "d="};
    QVector<char *> appArgv{const_cast<char *>(self.constData())};
    for (QByteArray &e : extra)
        appArgv.append(e.data());
    // The null terminator ends the array but is not counted in argc.
    appArgv.append(nullptr);
    int appArgc = appArgv.size() - 1;
    // Only the application object sees the made-up arguments that readArguments parses.
    QCoreApplication app(appArgc, appArgv.data());
    TestFiles test;
    // Qt Test gets the real argc and argv, so its own command-line options still work.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_files.moc"
