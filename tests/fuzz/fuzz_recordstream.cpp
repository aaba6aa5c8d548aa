// Record streams from outside: a layout of up to 15 fields taken from the input, then the bytes
// of the stream. Every reader runs over a random-access device (a buffer) and over a pipe-like
// one (sequential, size unknown); both must come out alike, and the three readers must agree on
// where each field ends.
#include "fuzzing.h"

#include "recordstream.h"

#include <QBuffer>
#include <QDataStream>
#include <QIODevice>
#include <QSqlField>
#include <QSqlRecord>
#include <QVector>

#include <cstring>
#include <memory>

namespace {

// Reads like a pipe: sequential, so the readers cannot ask how much is left.
class PipeLike : public QIODevice
{
public:
    explicit PipeLike(const QByteArray &bytes) : bytes(bytes) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    qint64 consumed() const { return at - QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = qMin(maxSize, qint64(bytes.size()) - at);
        if (n <= 0)
            return at >= bytes.size() ? -1 : 0;
        std::memcpy(data, bytes.constData() + at, size_t(n));
        at += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray bytes;
    qint64 at = 0;
};

// A random-access device over its own copy of the bytes.
class Buffer : public QBuffer
{
public:
    explicit Buffer(const QByteArray &bytes) : data(bytes)
    {
        setBuffer(&data);
        open(QIODevice::ReadOnly);
    }
    qint64 consumed() const { return pos(); }

private:
    QByteArray data;
};

// Column types: the supported ones and one that is not.
const QVariant::Type types[] = {QVariant::Bool,     QVariant::Int,       QVariant::UInt,
                                QVariant::LongLong, QVariant::ULongLong, QVariant::Double,
                                QVariant::String,   QVariant::ByteArray, QVariant::Date,
                                QVariant::Time,     QVariant::DateTime,  QVariant::Point};

// What one field read gave: ok, the text or variant, and the stream position after it.
struct FieldRead
{
    bool ok;
    QString text;
    QVariant value;
    qint64 end;
};

// Reads the stream three times over fresh devices from open(): as one record, then field by
// field as texts and as variants (each up to the first field that fails).
template <typename Open>
void readAll(const Open &open, const QVector<QVariant::Type> &layout, bool utf8, bool &recordOk,
             QSqlRecord &record, QVector<FieldRead> &texts, QVector<FieldRead> &variants)
{
    for (int i = 0; i < layout.size(); ++i)
        record.append(QSqlField(QStringLiteral("f%1").arg(i), layout.at(i)));
    {
        auto device = open();
        QDataStream in(device.get());
        recordOk = ReadRecStream(in, record, utf8);
    }
    // Field by field with one reader, up to the first field that fails.
    const auto byField = [&](QVector<FieldRead> &reads, const auto &read) {
        auto device = open();
        QDataStream in(device.get());
        for (const QVariant::Type type : layout) {
            FieldRead f;
            f.ok = read(in, type, f);
            f.end = device->consumed();
            reads << f;
            if (!f.ok)
                break;
        }
    };
    byField(texts, [&](QDataStream &in, QVariant::Type type, FieldRead &f) {
        return ReadVarStream(in, type, f.text, utf8);
    });
    byField(variants, [&](QDataStream &in, QVariant::Type type, FieldRead &f) {
        return ReadVariantStream(in, type, f.value, utf8);
    });
}

bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isValid() != b.isValid() || a.type() != b.type())
        return false;
    if (a.type() == QVariant::Double) { // NaN payloads compare by their bits
        const double x = a.toDouble(), y = b.toDouble();
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    return a == b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const uint8_t flags = input.byte();
    const bool utf8 = flags & 1;
    quoteStreamStrings = flags & 2;
    QVector<QVariant::Type> layout;
    for (int n = input.number(16); n > 0; --n)
        layout << types[input.number(int(sizeof types / sizeof types[0]))];
    const QByteArray bytes = input.rest();

    bool okRandom = false, okPipe = false;
    QSqlRecord recRandom, recPipe;
    QVector<FieldRead> textsRandom, textsPipe, varsRandom, varsPipe;
    readAll([&] { return std::make_unique<Buffer>(bytes); }, layout, utf8, okRandom, recRandom, textsRandom,
            varsRandom);
    readAll([&] { return std::make_unique<PipeLike>(bytes); }, layout, utf8, okPipe, recPipe, textsPipe,
            varsPipe);

    FUZZ_EXPECT(okRandom == okPipe, QStringLiteral("ReadRecStream differs between the devices"));
    FUZZ_EXPECT(textsRandom.size() == varsRandom.size(), QStringLiteral("readers stop at different fields"));
    FUZZ_EXPECT(textsPipe.size() == textsRandom.size() && varsPipe.size() == varsRandom.size(),
                QStringLiteral("the devices stop at different fields"));
    bool allOk = true;
    for (int i = 0; i < textsRandom.size(); ++i) {
        const FieldRead &t = textsRandom.at(i), &v = varsRandom.at(i);
        const QString where = QStringLiteral("field %1").arg(i);
        FUZZ_EXPECT(t.ok == v.ok, where);
        FUZZ_EXPECT(t.ok == textsPipe.at(i).ok && v.ok == varsPipe.at(i).ok, where);
        FUZZ_EXPECT(t.text == textsPipe.at(i).text, where);
        FUZZ_EXPECT(sameValue(v.value, varsPipe.at(i).value), where);
        FUZZ_EXPECT(t.end <= bytes.size() && v.end <= bytes.size(), where);
        if (t.ok) {
            FUZZ_EXPECT(t.end == v.end, where + QStringLiteral(": the readers end it at different places"));
            FUZZ_EXPECT(t.end == textsPipe.at(i).end && v.end == varsPipe.at(i).end, where);
            FUZZ_EXPECT(v.value.isValid() || t.text.isEmpty(),
                        where + QStringLiteral(": a null with a text"));
        }
        allOk = allOk && t.ok;
    }
    FUZZ_EXPECT(okRandom == allOk, QStringLiteral("ReadRecStream and the field readers disagree"));
    if (okRandom) {
        for (int i = 0; i < layout.size(); ++i) {
            const QVariant &v = varsRandom.at(i).value;
            // A value that reads as an invalid date or time is a null field of the record.
            FUZZ_EXPECT(recRandom.isNull(i) == (!v.isValid() || v.isNull()),
                        QStringLiteral("record field %1").arg(i));
            if (v.isValid())
                FUZZ_EXPECT(sameValue(recRandom.value(i), v) && sameValue(recPipe.value(i), v),
                            QStringLiteral("record field %1").arg(i));
        }
    }
    quoteStreamStrings = false;
    return 0;
}
