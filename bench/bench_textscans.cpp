// Growth of the library's text scans: the case change outside quotes and the per-byte code-page
// conversions, each timed at n and at 8n with the ratio of the two (about 8 for a scan that
// looks at each character once), beside the plain shape of the same run: text without quotes
// for the case change, one whole-buffer conversion of the same bytes for the code pages.
//
//   bench_textscans [characters, default 131072] [bytes, default 65536] [rounds, default 5]

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "benchstats.h"
#include "codepages.h"
#include "textutil.h"

namespace {

QString repeated(const QString &unit, int size, const QString &tail = QString())
{
    QString text;
    // Reserving the longest possible result up front means the appends below never grow the
    // string. The loop adds a unit only while the unit and the tail still fit within size, so the
    // text never exceeds size. For example, unit "ab 'cd' " (8 characters) with size 20 stops at
    // 16 characters. When unit and tail together exceed size, only the tail is returned.
    text.reserve(size + unit.size() + tail.size());
    while (text.size() + unit.size() + tail.size() <= size)
        text += unit;
    return text + tail;
}

// Milliseconds of one call of f; what it returns is kept so the call is not left out.
double timeOnce(const std::function<int()> &f, int *kept)
{
    QElapsedTimer t;
    t.start();
    *kept += f();
    return t.nsecsElapsed() / 1e6;
}

struct Growth
{
    double ms = 0, ms8 = 0;
    // A zero time at n gives a ratio of 0 instead of a division by zero.
    double ratio() const { return ms > 0 ? ms8 / ms : 0; }
};

// Median times at n and at 8n of the work that make(size) sets up (the input is built outside the
// timing), the rounds of the two sizes taken in turn.
using Work = std::function<int()>;
// Both inputs are built once, before any round, so each timed call runs only the work itself. Each
// round times n and then 8n, so both sizes meet the same load on the machine.
Growth growth(const std::function<Work(int)> &make, int n, int rounds)
{
    const Work atN = make(n);
    const Work at8n = make(8 * n);
    QVector<double> small, large;
    int kept = 0;
    for (int i = 0; i < rounds; ++i) {
        small << timeOnce(atN, &kept);
        large << timeOnce(at8n, &kept);
    }
    // Reading kept makes the summed results observable, so the timed calls have an effect that
    // cannot be dropped.
    if (kept == -1)
        std::puts("");
    return Growth{median(small), median(large)};
}

void printGrowth(const char *name, const Growth &g, const Growth &plain)
{
    // The last column is this run's time at 8n over the plain shape's time at 8n. It prints 0 when
    // the plain time is 0. The plain line passes itself as plain, so its own last column is 1.00x.
    std::printf("%-34s n %9.2f ms  8n %9.2f ms  ratio %6.2f   plain: ratio %5.2f, 8n %.2fx\n", name, g.ms,
                g.ms8, g.ratio(), plain.ratio(), plain.ms8 > 0 ? g.ms8 / plain.ms8 : 0);
    std::fflush(stdout);
}

// Bytes 1..255 at random (no terminator inside), the same for every size.
QByteArray randomBytes(int size)
{
    // The seed is fixed, so the 8n buffer begins with the same bytes as the n buffer.
    QRandomGenerator random(1251);
    QByteArray bytes(size, '\0');
    for (char &b : bytes)
        b = char(1 + random.bounded(255));
    return bytes;
}

// Characters that neither code page holds (Greek and CJK), drawn from a few hundred.
QString foreignText(int size)
{
    // Half of the characters fall in 0x03B1..0x03C8 (24 code points) and the rest in
    // 0x4E00..0x4F8F (400 code points). The seed is fixed, so every size draws the same sequence.
    QRandomGenerator random(866);
    QString text(size, QChar());
    for (QChar &c : text)
        c = QChar(ushort(random.bounded(2) ? 0x03B1 + random.bounded(24) : 0x4E00 + random.bounded(400)));
    return text;
}

void caseChange(int n, int rounds)
{
    std::printf("Case change outside quotes, n = %d characters, %d rounds (median ms)\n", n, rounds);
    // Only unit is repeated; head goes once before it and tail once after it.
    struct Shape
    {
        const char *name;
        QString head, unit, tail;
    };
    // The shapes vary the quoting. In "quotes only" every character is a quote. In "one unclosed
    // quote" a single leading quote is never closed.
    const Shape shapes[] = {
        {"quotes only", QString(), QStringLiteral("'"), QString()},
        {"short quoted pieces", QString(), QStringLiteral("ab 'cd' "), QString()},
        {"both quote kinds in turn", QString(), QStringLiteral("a'B\"c"), QString()},
        {"pieces, then an unclosed quote", QString(), QStringLiteral("x'y'"), QStringLiteral("'tail")},
        {"one unclosed quote", QStringLiteral("'"), QStringLiteral("aB"), QString()},
    };
    const QString quotes = QStringLiteral("'\"");
    auto make = [&](const Shape &s, bool upper) {
        return [=](int size) -> Work {
            // The head's length is subtracted so the whole text stays within size. For example,
            // "one unclosed quote" at n = 131072 gives 1 + 65535 × 2 = 131071 characters.
            const QString text = s.head + repeated(s.unit, size - s.head.size(), s.tail);
            // The text is captured by value when make builds the work, so the timed call only runs
            // the case change. The result's size is returned for kept.
            return [=] {
                return upper ? upperOutsideQuotes(text, quotes).size()
                             : lowerOutsideQuotes(text, quotes).size();
            };
        };
    };
    // This text has no quote characters. For each direction, its growth is the baseline that every
    // shape's line is compared against.
    const Shape plainShape{"text without quotes (plain)", QString(), QStringLiteral("Text "), QString()};
    for (const bool upper : {true, false}) {
        std::printf("  %s\n", upper ? "upperOutsideQuotes" : "lowerOutsideQuotes");
        const Growth plain = growth(make(plainShape, upper), n, rounds);
        printGrowth(plainShape.name, plain, plain);
        for (const Shape &s : shapes)
            printGrowth(s.name, growth(make(s, upper), n, rounds), plain);
    }
}

void codePages(int n, int rounds)
{
    std::printf("Code pages one byte or character at a time, n = %d bytes, %d rounds (median ms)\n", n,
                rounds);

    // windows-1251 runs first, then IBM 866, each with its own plain whole-buffer runs.
    for (const bool dos : {false, true}) {
        std::printf("  %s\n", dos ? "IBM 866" : "windows-1251");
        auto decodeAll = [=](int size) -> Work {
            const QByteArray bytes = randomBytes(size);
            return [=] { return (dos ? fromCp866(bytes) : fromCp1251(bytes)).size(); };
        };
        auto decodeEach = [=](int size) -> Work {
            const QByteArray bytes = randomBytes(size);
            return [=] {
                QString text;
                text.reserve(bytes.size());
                for (const char b : bytes)
                    text += dos ? cp866ToChar(b) : cp1251ToChar(b);
                return text.size();
            };
        };
        const Growth plainDecode = growth(decodeAll, n, rounds);
        printGrowth("whole-buffer decode (plain)", plainDecode, plainDecode);
        printGrowth(dos ? "cp866ToChar of every byte" : "cp1251ToChar of every byte",
                    growth(decodeEach, n, rounds), plainDecode);

        // This source text comes from decoding random bytes through the same code page.
        // foreignText supplies characters outside both code pages.
        auto ownText = [=](int size) {
            return dos ? fromCp866(randomBytes(size)) : fromCp1251(randomBytes(size));
        };
        // Both encoders take the text source as a parameter, so the same pair of runs is repeated
        // on the page's own text and on foreign text.
        auto encodeAll = [=](const std::function<QString(int)> &source) {
            return [=](int size) -> Work {
                const QString text = source(size);
                return [=] { return (dos ? toCp866(text) : toCp1251(text)).size(); };
            };
        };
        auto encodeEach = [=](const std::function<QString(int)> &source) {
            return [=](int size) -> Work {
                const QString text = source(size);
                return [=] {
                    QByteArray bytes;
                    bytes.reserve(text.size());
                    for (const QChar c : text)
                        bytes += dos ? charToCp866(c) : charToCp1251(c);
                    return bytes.size();
                };
            };
        };
        const Growth plainEncode = growth(encodeAll(ownText), n, rounds);
        printGrowth("whole-text encode (plain)", plainEncode, plainEncode);
        printGrowth(dos ? "charToCp866 of every character" : "charToCp1251 of every character",
                    growth(encodeEach(ownText), n, rounds), plainEncode);
        const Growth plainForeign = growth(encodeAll(foreignText), n, rounds);
        printGrowth("whole-text encode, foreign (plain)", plainForeign, plainForeign);
        printGrowth("the same, one character at a time", growth(encodeEach(foreignText), n, rounds),
                    plainForeign);
    }

    // Unlike the runs above, this one sets up its buffer inside the timed call, so opening the
    // QBuffer counts in readZeroTerminated's times.
    std::printf("  readZeroTerminated (windows-1251) from a buffer\n");
    const Growth plainDecode = growth(
        [](int size) -> Work {
            const QByteArray bytes = randomBytes(size);
            return [=] { return fromCp1251(bytes).size(); };
        },
        n, rounds);
    printGrowth("whole-buffer decode (plain)", plainDecode, plainDecode);
    printGrowth("readZeroTerminated",
                growth(
                    [](int size) -> Work {
                        // The appended zero is the only zero byte, because randomBytes yields
                        // 1..255. It therefore follows all size random bytes.
                        const QByteArray stored = randomBytes(size) + '\0';
                        return [=] {
                            QByteArray copy = stored;
                            QBuffer buffer(&copy);
                            buffer.open(QIODevice::ReadOnly);
                            QString text;
                            readZeroTerminated(&buffer, text, -1);
                            return text.size();
                        };
                    },
                    n, rounds),
                plainDecode);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Arguments are clamped: characters and bytes to at least 1024, rounds to at least 1. A
    // non-numeric argument reads as 0 through atoi, so it becomes the minimum. The defaults are
    // 131072 characters and 65536 bytes.
    const int characters = argc > 1 ? std::max(1024, atoi(argv[1])) : 1 << 17;
    const int bytes = argc > 2 ? std::max(1024, atoi(argv[2])) : 1 << 16;
    const int rounds = argc > 3 ? std::max(1, atoi(argv[3])) : 5;
    std::printf("Each line: the median time at n and at 8n and their ratio (about 8 when linear); then the\n"
                "ratio of the plain shape of the same run and how many times the plain shape's time at 8n\n");
    // The case-change runs print first, then the code-page runs. Both sets share the same number
    // of rounds.
    caseChange(characters, rounds);
    codePages(bytes, rounds);
    return 0;
}
