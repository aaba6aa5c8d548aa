// Code-page detection and conversion on any bytes: the first byte gives the threshold (-8..247)
// and whether detection converts. Detection keeps the length, changes nothing unless it found
// the code page and was asked to convert, and gives the same in place as into a copy; the
// IBM 866 codec gives back every byte it decoded; a zero-terminated read stops at its limit.
#include "fuzzing.h"

#include "codepages.h"

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const uint8_t first = input.byte();
    const int threshold = int(first >> 1) * 2 - 8;
    const bool convert = first & 1;
    const QByteArray bytes = input.rest();

    for (const bool cp866 : {true, false}) {
        QByteArray out("stale");
        const bool found = cp866 ? detectCp866(bytes, out, convert, threshold)
                                 : detectCp1251(bytes, out, convert, threshold);
        QByteArray inPlace = bytes;
        const bool foundInPlace = cp866 ? detectCp866InPlace(inPlace, convert, threshold)
                                        : detectCp1251InPlace(inPlace, convert, threshold);
        const QString what =
            QStringLiteral("%1, threshold %2").arg(cp866 ? "cp866" : "cp1251").arg(threshold);
        FUZZ_EXPECT(found == foundInPlace && out == inPlace, what);
        FUZZ_EXPECT(out.size() == bytes.size(), what);
        if (!found || !convert)
            FUZZ_EXPECT(out == bytes, what);
        FUZZ_EXPECT(!found || !bytes.isEmpty(), what);
    }

    FUZZ_EXPECT(toCp866(fromCp866(bytes)) == bytes, QStringLiteral("IBM 866 round trip"));
    const QString text = fromCp1251(bytes);
    FUZZ_EXPECT(text.size() == bytes.size(), QStringLiteral("windows-1251: one character a byte"));

    QByteArray stored = bytes;
    QBuffer buffer(&stored);
    buffer.open(QIODevice::ReadOnly);
    const int limit = int(first) - 8;
    QString read;
    const bool ended = readZeroTerminated(&buffer, read, limit);
    // It ends at the terminator when one comes before the limit, else at the limit.
    const int zero = bytes.indexOf('\0');
    const QString what = QStringLiteral("limit %1: %2 characters, %3").arg(limit).arg(read.size()).arg(ended);
    if (zero >= 0 && (limit < 0 || zero < limit))
        FUZZ_EXPECT(ended && read.size() == zero, what);
    else if (limit < 0)
        FUZZ_EXPECT(!ended, what);
    else
        FUZZ_EXPECT(ended == (bytes.size() >= limit) && (!ended || read.size() == limit), what);
    return 0;
}
