// The tokenizer and the name=value reader on any text, with delimiter and quote sets chosen by
// the first two bytes. Every token read moves the position on, the readers agree with each
// other, and name=value pairs come whole.
#include "fuzzing.h"

#include "textutil.h"

namespace {

const char *const delimiterSets[] = {" ", ";", " ,;", " \t\r\n", "=", "", ";;", "\"|"};
const char *const quoteSets[] = {"", "\"", "\"'", "'", ";", "\"\""};

template <typename T, size_t N>
const T &pick(const T (&list)[N], uint8_t b)
{
    return list[b % N];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const QString delimiters = QString::fromLatin1(pick(delimiterSets, input.byte()));
    const QString quotes = QString::fromLatin1(pick(quoteSets, input.byte()));
    const QByteArray bytes = input.rest();
    const QString text = QString::fromUtf8(bytes);
    const int length = text.size();

    // Token by token: the position only moves forward, and the run found is made of delimiters.
    QStringList tokens;
    int pos = 0;
    int steps = 0;
    while (pos != -1) {
        const int before = pos;
        QString run;
        tokens << nextToken(text, length, pos, delimiters, quotes, &run);
        FUZZ_EXPECT(pos == -1 || pos > before, QStringLiteral("position %1 after %2").arg(pos).arg(before));
        FUZZ_EXPECT(++steps <= length + 1,
                    QStringLiteral("%1 steps over %2 characters").arg(steps).arg(length));
        for (const QChar c : qAsConst(run))
            FUZZ_EXPECT(delimiters.contains(c), QStringLiteral("run character %1").arg(c.unicode()));
    }

    pos = 0;
    steps = 0;
    while (pos != -1) {
        const int before = pos;
        int count = -1;
        QString runChars;
        nextTokenCounted(text, length, pos, delimiters, quotes, QLatin1Char(';'), &count, &runChars);
        FUZZ_EXPECT(pos == -1 || pos > before, QStringLiteral("position %1 after %2").arg(pos).arg(before));
        FUZZ_EXPECT(++steps <= length + 1, QString::number(steps));
        FUZZ_EXPECT(count >= 0 && count <= length, QString::number(count));
        for (int i = 0; i < runChars.size(); ++i)
            FUZZ_EXPECT(delimiters.contains(runChars.at(i)) && runChars.indexOf(runChars.at(i)) == i,
                        QStringLiteral("run characters %1").arg(runChars));
    }

    QStringList fields;
    splitFields(text, delimiters, quotes, fields, true);
    QVector<QString> vectorFields;
    splitFieldsToVector(text, delimiters, quotes, vectorFields, true);
    FUZZ_EXPECT(fields == QStringList(vectorFields.toList()), QStringLiteral("the two splitters differ"));

    QVector<QString> splitTokens, runs;
    splitTokensAndRuns(text, delimiters, quotes, splitTokens, runs);
    FUZZ_EXPECT(splitTokens.size() == runs.size(),
                QStringLiteral("%1 tokens, %2 runs").arg(splitTokens.size()).arg(runs.size()));

    for (const bool upper : {false, true}) {
        QVector<QString> pairs;
        parseNameValues(text, pairs, upper);
        FUZZ_EXPECT(pairs.size() % 2 == 0, QStringLiteral("%1 entries").arg(pairs.size()));
        // The first pair of a name is the one a look-up finds.
        for (int i = 0; i < pairs.size(); i += 2) {
            QString value;
            FUZZ_EXPECT(lookupPair(pairs, pairs.at(i), value), pairs.at(i));
            int first = 0;
            while (pairs.at(first) != pairs.at(i))
                first += 2;
            FUZZ_EXPECT(value == pairs.at(first + 1), pairs.at(i));
        }
    }
    return 0;
}
