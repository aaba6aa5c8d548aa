/*
 * Checks the DOS 866 and Windows 1251 Cyrillic helpers against Qt's named codecs and against fixed
 * expectations. Whole strings and single characters are converted both ways. The single-character
 * forms are compared with the codecs over every byte and every UTF-16 unit, twice in a row, and
 * again from six threads at once. Further tests cover swapping letter bytes between the pages,
 * guessing a page by counting indicator bytes, keyboard-layout and look-alike mapping, a text's
 * printable successor, and reading zero-terminated text from a device.
 */
#include <QtTest>
#include <QBuffer>
#include <QTextCodec>
#include <QThread>

#include <atomic>
#include <memory>
#include <vector>

#include "codepages.h"

// Code pages, keyboard layouts, look-alike letters and the printable successor.
class TestCodePages : public QObject
{
    Q_OBJECT
private slots:
    void codecs();
    void singleConversionsFromThreads();
    void singleConversionsAgainstReference();
    void byteArithmetic();
    void detection_data();
    void detection();
    void keys();
    void layout_data();
    void layout();
    void lookalikes_data();
    void lookalikes();
    void successor_data();
    void successor();
    void zeroTerminated_data();
    void zeroTerminated();
};

// Every character is a Cyrillic letter, a space or ASCII punctuation, so each page gives exactly
// one byte per character and the sizes must equal the string's.
static const QString russian = QStringLiteral("Съешь же ещё этих мягких французских булок, да выпей чаю. ЁЖ");

void TestCodePages::codecs()
{
    const QByteArray dos = toCp866(russian);
    const QByteArray win = toCp1251(russian);
    QCOMPARE(dos.size(), russian.size());
    QCOMPARE(win.size(), russian.size());
    QCOMPARE(fromCp866(dos), russian);
    QCOMPARE(fromCp1251(win), russian);

    // Fixed byte values tie the helpers to the page tables directly, not only to a round trip.
    QCOMPARE(uchar(charToCp866(QChar(0x0410))), uchar(0x80)); // А
    QCOMPARE(uchar(charToCp866(QChar(0x0451))), uchar(0xF1)); // ё
    QCOMPARE(uchar(charToCp1251(QChar(0x0410))), uchar(0xC0));
    QCOMPARE(uchar(charToCp1251(QChar(0x0401))), uchar(0xA8)); // Ё
    QCOMPARE(cp866ToChar(char(0xE0)), QChar(0x0440));          // р
    QCOMPARE(cp1251ToChar(char(0xFF)), QChar(0x044F));         // я
    QCOMPARE(cp1251ToChar('A'), QChar('A'));
}

// The one-character conversions as first written: the codec converts the one character or byte
// (it was looked up by name at every call, the same codec object each time).
static char referenceByte(QTextCodec *codec, QChar c)
{
    // The first byte the codec gives, or 0 when there is no codec or it gives none.
    const QByteArray bytes = codec ? codec->fromUnicode(QString(c)) : QByteArray();
    return bytes.isEmpty() ? 0 : bytes.at(0);
}

static QChar referenceChar(QTextCodec *codec, char byte)
{
    const QString text = codec ? codec->toUnicode(QByteArray(1, byte)) : QString();
    return text.isEmpty() ? QChar() : text.at(0);
}

void TestCodePages::singleConversionsAgainstReference()
{
    // Both codecs must exist, or the references would return 0 and the comparisons would prove
    // nothing.
    QTextCodec *const dos = QTextCodec::codecForName("IBM 866");
    QTextCodec *const win = QTextCodec::codecForName("windows-1251");
    QVERIFY(dos && win);
    // Twice each: the first call works a value out, the second finds it kept.
    for (int pass = 0; pass < 2; ++pass) {
        for (int b = 0; b < 256; ++b) {
            QCOMPARE(cp866ToChar(char(b)), referenceChar(dos, char(b)));
            QCOMPARE(cp1251ToChar(char(b)), referenceChar(win, char(b)));
        }
        // Every UTF-16 unit: letters, characters neither page holds, lone surrogate halves.
        for (int u = 0; u < 0x10000; ++u) {
            const QChar c{ushort(u)};
            // One condition per unit with QFAIL gives a single message naming the unit in four hex
            // digits, beside both helper bytes and both reference bytes.
            if (charToCp866(c) != referenceByte(dos, c) || charToCp1251(c) != referenceByte(win, c))
                QFAIL(qPrintable(QStringLiteral("character %1: %2 %3 against %4 %5")
                                     .arg(u, 4, 16, QLatin1Char('0'))
                                     .arg(uchar(charToCp866(c)))
                                     .arg(uchar(charToCp1251(c)))
                                     .arg(uchar(referenceByte(dos, c)))
                                     .arg(uchar(referenceByte(win, c)))));
        }
    }
    // A few that the codecs cannot represent, and the one byte windows-1251 leaves undefined.
    QCOMPARE(charToCp1251(QChar(0x4E00)), referenceByte(win, QChar(0x4E00)));
    QCOMPARE(charToCp866(QChar(0xFFFD)), referenceByte(dos, QChar(0xFFFD)));
    QCOMPARE(cp1251ToChar(char(0x98)), referenceChar(win, char(0x98)));

    // Every byte but the terminator through readZeroTerminated.
    QByteArray stored;
    QString expected;
    // Byte 0 is left out because it ends the text, so 255 bytes then a terminator must decode as
    // the codec's characters.
    for (int b = 1; b < 256; ++b) {
        stored += char(b);
        expected += referenceChar(win, char(b));
    }
    stored += '\0';
    QBuffer buffer(&stored);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QString text;
    // -1 sets no length limit, so the read runs to the terminator.
    QVERIFY(readZeroTerminated(&buffer, text, -1));
    QCOMPARE(text, expected);
}

void TestCodePages::singleConversionsFromThreads()
{
    QTextCodec *const dos = QTextCodec::codecForName("IBM 866");
    QTextCodec *const win = QTextCodec::codecForName("windows-1251");
    QVERIFY(dos && win);
    // Characters no earlier call has asked for (a block of CJK), met by several threads at once.
    const ushort from = 0x9000, to = 0x9800;
    // Mismatches are counted in an atomic and checked once on the test thread after every thread
    // has finished, rather than with test macros inside the threads.
    std::atomic<int> wrong{0};
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back(QThread::create([&, t] {
            for (int i = 0; i < to - from; ++i) {
                // Odd threads walk the block downward and even ones upward, so the threads meet
                // the same characters in opposite orders.
                const QChar c{ushort(t % 2 ? to - 1 - i : from + i)};
                if (charToCp866(c) != referenceByte(dos, c) || charToCp1251(c) != referenceByte(win, c))
                    ++wrong;
                const char b = char(i & 0xFF);
                if (cp866ToChar(b) != referenceChar(dos, b) || cp1251ToChar(b) != referenceChar(win, b))
                    ++wrong;
            }
        }));
    }
    for (auto &t : threads)
        t->start();
    for (auto &t : threads)
        QVERIFY(t->wait(60000));
    QCOMPARE(wrong.load(), 0);
}

void TestCodePages::byteArithmetic()
{
    // Every letter: the arithmetic agrees with the codecs both ways.
    QString letters;
    // The 64 letters from А to я, plus Ё and ё, make the full Cyrillic alphabet of both pages.
    for (ushort u = 0x0410; u <= 0x044F; ++u)
        letters += QChar(u);
    letters += QChar(0x0401);
    letters += QChar(0x0451);
    QByteArray bytes = toCp866(letters);
    // The byte swaps work in place on the array and must agree with converting through the codecs.
    cp866ToCp1251(bytes);
    QCOMPARE(bytes, toCp1251(letters));
    cp1251ToCp866(bytes);
    QCOMPARE(bytes, toCp866(letters));

    // Everything that is not a letter stays.
    for (int b = 0; b < 256; ++b) {
        // DOS letters are 0x80 to 0xAF and 0xE0 to 0xF1; Windows letters are 0xC0 and up, plus
        // 0xA8 and 0xB8. Any byte outside these must come back unchanged from a swap.
        const bool dosLetter = (b >= 0x80 && b <= 0xAF) || (b >= 0xE0 && b <= 0xF1);
        char c = char(b);
        cp866ToCp1251Byte(c);
        if (!dosLetter)
            QCOMPARE(uchar(c), uchar(b));
        const bool winLetter = b >= 0xC0 || b == 0xA8 || b == 0xB8;
        c = char(b);
        cp1251ToCp866Byte(c);
        if (!winLetter)
            QCOMPARE(uchar(c), uchar(b));
        if (dosLetter) {
            c = char(b);
            cp866ToCp1251Byte(c);
            cp1251ToCp866Byte(c);
            QCOMPARE(uchar(c), uchar(b));
        }
    }
}

// Rows for the page detectors: the bytes, the threshold, and whether each detector should claim
// them.
void TestCodePages::detection_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("threshold");
    QTest::addColumn<bool>("dos");
    QTest::addColumn<bool>("win");

    // clang-format off
    QTest::newRow("A8 is no DOS indicator") << QByteArray("\x8f\xa0\xa8") << 2 << false << false;
    // The indicator count must exceed the threshold: the same two DOS indicators give false at 2
    // and true at 1.
    QTest::newRow("two DOS indicators") << QByteArray("\x8f\xa0\xa8") << 1 << true << false;
    QTest::newRow("B8 counts, A8 not") << QByteArray("\xb8\xa8") << 0 << false << true;
    QTest::newRow("A8 alone") << QByteArray("\xa8") << 0 << false << false;
    QTest::newRow("capitals 1251") << QByteArray("\xcf\xd0\xc8") << 2 << false << true;
    QTest::newRow("small 1251 letters are no indicator") << QByteArray("\xf0\xe8") << 0 << false << false;
    // Empty input is never claimed, even at -1. Any non-empty input is claimed at -1, because zero
    // indicators already exceed it.
    QTest::newRow("empty") << QByteArray() << 0 << false << false;
    QTest::newRow("empty, negative threshold") << QByteArray() << -1 << false << false;
    QTest::newRow("negative threshold") << QByteArray("a") << -1 << true << true;
    QTest::newRow("ascii") << QByteArray("plain") << 0 << false << false;
    // clang-format on
}

void TestCodePages::detection()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, threshold);
    QFETCH(bool, dos);
    QFETCH(bool, win);

    QByteArray converted866 = bytes;
    cp866ToCp1251(converted866);
    QByteArray converted1251 = bytes;
    cp1251ToCp866(converted1251);

    // out starts with other content so each call is seen to overwrite it. With conversion off, or
    // when nothing is detected, it gets the input bytes unchanged.
    QByteArray out = "old";
    QCOMPARE(detectCp866(bytes, out, false, threshold), dos);
    QCOMPARE(out, bytes);
    QCOMPARE(detectCp866(bytes, out, true, threshold), dos);
    QCOMPARE(out, dos ? converted866 : bytes);
    QByteArray inPlace = bytes;
    QCOMPARE(detectCp866InPlace(inPlace, true, threshold), dos);
    QCOMPARE(inPlace, dos ? converted866 : bytes);

    QCOMPARE(detectCp1251(bytes, out, false, threshold), win);
    QCOMPARE(out, bytes);
    QCOMPARE(detectCp1251(bytes, out, true, threshold), win);
    QCOMPARE(out, win ? converted1251 : bytes);
    inPlace = bytes;
    // With conversion off, the in-place detector leaves the array as it was, whatever it returns.
    QCOMPARE(detectCp1251InPlace(inPlace, false, threshold), win);
    QCOMPARE(inPlace, bytes);
}

void TestCodePages::keys()
{
    const QString latinRows = QStringLiteral(
        "qwertyuiop[]asdfghjkl;'zxcvbnm,.`QWERTYUIOP{}ASDFGHJKL:\"ZXCVBNM<>~");
    const QString cyrRows = QStringLiteral(
        "йцукенгшщзхъфывапролджэячсмитьбюёЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮЁ");
    QCOMPARE(latinRows.size(), cyrRows.size());
    const QString punctuation = QStringLiteral("[];',.`{}:\"<>~");
    for (int i = 0; i < latinRows.size(); ++i) {
        const char key = latinRows.at(i).toLatin1();
        const char letter = charToCp1251(cyrRows.at(i));
        const bool isPunctuation = punctuation.contains(latinRows.at(i));
        // With true, the punctuation keys give their Cyrillic letters; with false, they stay as
        // typed and only letter keys change.
        QCOMPARE(latinKeyToCyrillic(key, true), letter);
        QCOMPARE(latinKeyToCyrillic(key, false), isPunctuation ? key : letter);
        // The reverse mapping covers letter keys only, so a letter on a punctuation key gives 0.
        QCOMPARE(cyrillicKeyToLatin(letter), isPunctuation ? char(0) : key);
    }
    // Keys with no Cyrillic letter in either row come back unchanged in both modes.
    for (const char key : {'\\', '^', '_', '|', '0', '5', '9', '/', '?', ' '}) {
        QCOMPARE(latinKeyToCyrillic(key, true), key);
        QCOMPARE(latinKeyToCyrillic(key, false), key);
    }
    QCOMPARE(cyrillicKeyToLatin(charToCp1251(QChar(0x0411))), char(0)); // Б
    QCOMPARE(cyrillicKeyToLatin(charToCp1251(QChar(0x0419))), 'Q');     // Й
    QCOMPARE(cyrillicKeyToLatin(charToCp1251(QChar(0x0439))), 'q');     // й
    // ASCII input and byte 0xBF have no key here and give 0.
    QCOMPARE(cyrillicKeyToLatin('A'), char(0));
    QCOMPARE(cyrillicKeyToLatin(char(0xBF)), char(0));
}

void TestCodePages::layout_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("upperFirst");
    QTest::addColumn<QString>("result");

    // clang-format off
    QTest::newRow("Привет") << "Привет" << false << "Ghbdtn";
    QTest::newRow("Привет upper") << "Привет" << true << "GHBDTN";
    // Letters on punctuation keys always give the unshifted character, so Ё becomes ` and not ~,
    // with or without upperFirst.
    QTest::newRow("Ёж") << "Ёж" << false << "`;";
    QTest::newRow("Ёж upper") << "Ёж" << true << "`;";
    QTest::newRow("punctuation keys") << "ХхЪъЖжЭэБбЮюЁё" << false << "[[]];;'',,..``";
    QTest::newRow("Latin and digits stay") << "abc 12 Дом" << false << "abc 12 Ljv";
    // upperFirst uppercases the whole text, Latin included, before mapping.
    QTest::newRow("upper first touches Latin too") << "abc Дом" << true << "ABC LJV";
    // clang-format on
}

void TestCodePages::layout()
{
    QFETCH(QString, text);
    QFETCH(bool, upperFirst);
    QFETCH(QString, result);
    QCOMPARE(layoutToLatin(text, upperFirst), result);
}

void TestCodePages::lookalikes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("latin");
    QTest::addColumn<QString>("cyrillic");

    // clang-format off
    QTest::newRow("и") << "и" << "N" << "и";
    QTest::newRow("т") << "т" << "T" << "т";
    // The mapping is not one-to-one. Lowercase и, т, в and н turn into capital Latin letters,
    // which map back to capital Cyrillic, and n has no Cyrillic look-alike.
    QTest::newRow("N") << "N" << "N" << "И";
    QTest::newRow("n") << "n" << "n" << "n";
    QTest::newRow("all Cyrillic sources") << "АВЕИКМНОРСТУХШЬавеикмнорстухшь" << "ABENKMHOPCTYXWbaBeNkmHopcTyxwb"
                                          << "АВЕИКМНОРСТУХШЬавеикмнорстухшь";
    QTest::newRow("all Latin sources") << "ABENKMHOPCTYXWbaekmopcyxw" << "ABENKMHOPCTYXWbaekmopcyxw"
                                       << "АВЕИКМНОРСТУХШЬаекморсухш";
    QTest::newRow("others stay") << "Жd" << "Жd" << "Жd";
    // clang-format on
}

void TestCodePages::lookalikes()
{
    QFETCH(QString, text);
    QFETCH(QString, latin);
    QFETCH(QString, cyrillic);
    QCOMPARE(toLatinLookalikes(text), latin);
    QCOMPARE(toCyrillicLookalikes(text), cyrillic);
}

void TestCodePages::successor_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("next");

    // clang-format off
    QTest::newRow("a") << "a" << "b";
    // Each character steps within '!' to '~'. A '~' wraps to '!' and carries one place to the
    // left.
    QTest::newRow("a~") << "a~" << "b!";
    QTest::newRow("~") << "~" << "!";
    // When the carry runs off the front, or the text is empty, the result is a single '!' rather
    // than a longer text.
    QTest::newRow("~~") << "~~" << "!";
    QTest::newRow("empty") << "" << "!";
    // A space, which lies below '!', steps to '!'. A character above '~' counts as overflow and
    // carries.
    QTest::newRow("space") << "x " << "x!";
    QTest::newRow("carry twice") << "ab~~" << "ac!!";
    QTest::newRow("above ~ overflows") << "aЖ" << "b!";
    // clang-format on
}

void TestCodePages::successor()
{
    QFETCH(QString, text);
    QFETCH(QString, next);
    QCOMPARE(nextPrintable(text), next);
}

void TestCodePages::zeroTerminated_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("position"); // where the device stands afterwards

    const QByteArray stored = QByteArray("\xc6\xf3\xf0\xed\xe0\xeb", 6) + '\0' + "rest";
    // clang-format off
    QTest::newRow("terminated") << stored << -1 << true << "Журнал" << qint64(7);
    // A limit stops the read early and still returns true. When the limit lands on the terminator,
    // the read stops before it and leaves it unread.
    QTest::newRow("limit") << stored << 3 << true << "Жур" << qint64(3);
    QTest::newRow("limit at terminator") << stored << 6 << true << "Журнал" << qint64(6);
    QTest::newRow("zero limit reads nothing") << stored << 0 << true << "" << qint64(0);
    // Without a terminator the call fails but still delivers what it read.
    QTest::newRow("no terminator") << QByteArray("abc") << -1 << false << "abc" << qint64(3);
    QTest::newRow("empty device") << QByteArray() << 5 << false << "" << qint64(0);
    QTest::newRow("empty text") << QByteArray("\0x", 2) << 5 << true << "" << qint64(1);
    // clang-format on
}

void TestCodePages::zeroTerminated()
{
    QFETCH(QByteArray, data);
    QFETCH(int, maxLength);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    QFETCH(qint64, position);

    QBuffer buffer(&data);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QString out = "old";
    QCOMPARE(readZeroTerminated(&buffer, out, maxLength), ok);
    QCOMPARE(out, text);
    QCOMPARE(buffer.pos(), position);

    // A device that is not open gives no byte.
    QBuffer closed(&data);
    // On a closed device the call succeeds only with a zero limit, which asks for no byte at all.
    QCOMPARE(readZeroTerminated(&closed, out, maxLength), maxLength == 0);
}

QTEST_GUILESS_MAIN(TestCodePages)
#include "tst_codepages.moc"
