// Record streams: byte layout of every type, nulls, text encodings, length prefixes, readers'
// texts and variants, unsupported types, and date-time round trips.
#include "recordstream.h"

#include "epochtime.h"
#include "formatsettings.h"
#include "messagerecorder.h"
#include "messages.h"
#include "odbcenv.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextCodec>
#include <QThread>
#include <QtTest>

#include <cstring>
#include <unistd.h>

namespace {

// Decodes hex written with blanks between the bytes, the form the expected layouts are given in.
QByteArray hex(const char *spaced)
{
    return QByteArray::fromHex(QByteArray(spaced).replace(' ', ""));
}

// Builds a QString from a UTF-8 literal, for the Cyrillic and other non-ASCII texts.
QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// A stream over a byte array holding the given bytes, positioned at the start.
struct ReadStream
{
    // data must stay declared before buffer: members are built in declaration order, and buffer is
    // constructed over &data.
    explicit ReadStream(const QByteArray &bytes) : data(bytes), buffer(&data)
    {
        buffer.open(QIODevice::ReadOnly);
        stream.setDevice(&buffer);
    }
    QByteArray data;
    QBuffer buffer;
    QDataStream stream;
    // Bytes not yet read; checks use it to prove a reader consumed a value exactly.
    qint64 left() const { return buffer.bytesAvailable(); }
};

// A DateTime field as the format lays it out: flag 0 and the day number of the fields.
bool writeValueForTest(QDataStream &out, const QDateTime &value)
{
    // The array starts zero-filled, so byte 0 is the non-null flag; bytes 1 to 8 then take the
    // double's bits in little-endian order.
    QByteArray field(9, '\0');
    const double x = dayNumber(value);
    quint64 bits;
    std::memcpy(&bits, &x, sizeof bits);
    qToLittleEndian<quint64>(bits, field.data() + 1);
    // True only when all 9 bytes went into the stream.
    return out.writeRawData(field.constData(), field.size()) == field.size();
}

// Builds a record with one field per given type, named f0, f1 and so on, without values, as a
// layout for the readers.
QSqlRecord layout(const QList<QVariant::Type> &types)
{
    QSqlRecord r;
    int n = 0;
    for (QVariant::Type t : types)
        r.append(QSqlField(QStringLiteral("f%1").arg(n++), t));
    return r;
}

} // namespace

class tst_recordstream : public QObject
{
    Q_OBJECT

    QSqlDatabase db;
    OdbcTestEnv *odbc = nullptr;
    // Records the messages the stream code shows; init empties it, so each test checks only its
    // own.
    MessageRecorder shown;

    // Runs the statements (';'-separated) and leaves q on the first row of the last one.
    void select(QSqlQuery &q, const QString &sql)
    {
        // Empty parts are skipped, so a trailing ';' adds no empty statement.
        const QStringList parts = sql.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (int i = 0; i < parts.size(); ++i) {
            // A failed check returns from this helper only; QtTest still marks the test failed.
            QVERIFY2(q.exec(parts[i]), qPrintable(q.lastError().text() + " in " + parts[i]));
        }
        QVERIFY2(q.next(), qPrintable(sql));
    }

    QByteArray writeRow(const QString &sql, bool utf8, bool *ok)
    {
        QSqlQuery q(db);
        // t is dropped first so each data row can create its own t on the shared in-memory
        // database.
        q.exec(QStringLiteral("drop table if exists t"));
        select(q, sql);
        QByteArray bytes;
        // One record of the current row, texts in UTF-8 or in windows-1251 as utf8 says; ok tells
        // whether the whole record went in.
        QDataStream out(&bytes, QIODevice::WriteOnly);
        *ok = WriteRec2Stream(out, q, utf8);
        return bytes;
    }

private slots:
    void initTestCase()
    {
        // Qt's own SQLite driver over an in-memory database under the name "rs"; the ODBC
        // environment serves the date-time tests, which need a driver that reports date types.
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("rs"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        QVERIFY(db.open());
        odbc = new OdbcTestEnv;
        QVERIFY2(odbc->isValid(), qPrintable(odbc->errorString()));
    }

    void cleanupTestCase()
    {
        // Each dateTimeRoundTrip row opens and closes "rsodbc" itself; closing it here also covers
        // a row that stopped before its own close.
        OdbcTestEnv::closeConnection(QStringLiteral("rsodbc"));
        delete odbc;
    }

    void init()
    {
        shown.clear();
        // quoteStreamStrings is a switch shared by the readers; resetting it here keeps a test
        // that fails midway from leaking quoted mode into the next.
        quoteStreamStrings = false;
    }

    void byteLayout_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("utf8");
        QTest::addColumn<QByteArray>("bytes");
        // Builds a three-statement script: one column v of the declared type holding the given
        // literal, then its select.
        auto one = [](const char *decl, const char *value) {
            return QStringLiteral("create table t(v %1);insert into t values(%2);select v from t")
                .arg(QLatin1String(decl), QString::fromUtf8(value));
        };
        // clang-format off
        QTest::newRow("bool true") << one("boolean", "1") << true << hex("00 01");
        // Each field starts with a flag byte, 0 for a value and the flag alone for a null; any
        // nonzero boolean is written as the same bytes as true.
        QTest::newRow("bool 2 written as 1") << one("boolean", "2") << true << hex("00 01");
        QTest::newRow("bool false") << one("boolean", "0") << true << hex("00 00");
        QTest::newRow("int -2") << one("integer", "-2") << true << hex("00 fe ff ff ff");
        QTest::newRow("int 0x01020304") << one("integer", "16909060") << true << hex("00 04 03 02 01");
        QTest::newRow("double 1.5") << one("double", "1.5") << true << hex("00 00 00 00 00 00 00 f8 3f");
        QTest::newRow("double -0.1") << one("real", "-0.1") << true << hex("00 9a 99 99 99 99 99 b9 bf");
        // Texts and blobs carry a four-byte length before their bytes, so an empty text is the
        // flag and a zero length.
        QTest::newRow("empty text") << one("text", "''") << true << hex("00 00 00 00 00");
        QTest::newRow("ascii text") << one("text", "'ab'") << false << hex("00 02 00 00 00 61 62");
        QTest::newRow("accented letter utf8") << one("text", "'é'") << true << hex("00 02 00 00 00 c3 a9");
        // A letter with no windows-1251 form is replaced by one substitute byte, so the length
        // counts 1.
        QTest::newRow("accented letter cp1251 substitute")
            << one("text", "'é'") << false << hex("00 01 00 00 00 3f");
        QTest::newRow("cyrillic cp1251") << one("text", "'Жук'") << false << hex("00 03 00 00 00 c6 f3 ea");
        // Three Cyrillic letters take one byte each in windows-1251 and two each in UTF-8: lengths
        // 3 and 6.
        QTest::newRow("cyrillic utf8")
            << one("text", "'Жук'") << true << hex("00 06 00 00 00 d0 96 d1 83 d0 ba");
        QTest::newRow("blob") << one("blob", "x'00ff10'") << true << hex("00 03 00 00 00 00 ff 10");
        QTest::newRow("null text") << one("text", "null") << true << hex("01");
        // A null is written as its flag even when the column has no declared type.
        QTest::newRow("null of an untyped column") << QStringLiteral("select null") << true << hex("01");
        // Fields follow each other with nothing between them; the null b is its flag alone.
        QTest::newRow("three fields")
            << QStringLiteral("create table t(a integer, b text, c blob);"
                              "insert into t values(7, null, x'41');select a, b, c from t")
            << true << hex("00 07 00 00 00  01  00 01 00 00 00 41");
        // clang-format on
    }

    void byteLayout()
    {
        QFETCH(QString, sql);
        QFETCH(bool, utf8);
        QFETCH(QByteArray, bytes);
        bool ok = false;
        const QByteArray got = writeRow(sql, utf8, &ok);
        QVERIFY(ok);
        // Compared as spaced hex, so a mismatch prints readable bytes.
        QCOMPARE(got.toHex(' '), bytes.toHex(' '));
        // None of these rows may show a message.
        QVERIFY(shown.isEmpty());
    }

    void recordsAppendAndReadBack_data()
    {
        QTest::addColumn<bool>("utf8");
        // clang-format off
        QTest::newRow("utf8") << true;
        QTest::newRow("windows-1251") << false;
        // clang-format on
    }

    // Every row of a query appended to one stream, read back with the query's own layout.
    void recordsAppendAndReadBack()
    {
        QFETCH(bool, utf8);
        QSqlQuery q(db);
        q.exec(QStringLiteral("drop table if exists t"));
        QVERIFY(q.exec(QStringLiteral("create table t(k integer, b boolean, d double, s text, x blob)")));
        // The second row has an empty text and an empty blob, the third nulls, an escaped quote
        // and -1e300, so the round trip covers nulls, empty values and a large double in every
        // column type.
        QVERIFY(q.exec(u("insert into t values(1, 1, 2.25, 'Станция', x'0001'),"
                         "(2, 0, null, '', x''),(null, null, -1e300, 'it''s', null)")));
        QVERIFY(q.exec(QStringLiteral("select k, b, d, s, x from t order by rowid")));
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        QList<QSqlRecord> written;
        while (q.next()) {
            QVERIFY(WriteRec2Stream(out, q, utf8));
            // The query's record after next() carries both the field types and the values just
            // written.
            written << q.record();
        }
        QCOMPARE(written.size(), 3);

        ReadStream in(bytes);
        for (const QSqlRecord &expected : written) {
            // A copy with its values cleared gives the reader the column layout without the
            // answers.
            QSqlRecord r = expected;
            r.clearValues();
            QVERIFY(ReadRecStream(in.stream, r, utf8));
            for (int i = 0; i < r.count(); ++i) {
                QCOMPARE(r.isNull(i), expected.isNull(i));
                if (expected.isNull(i))
                    continue;
                const QVariant v = r.value(i);
                // The read variant must have the column's type exactly; the expected value is then
                // converted to that type before comparing.
                QCOMPARE(int(v.type()), int(expected.field(i).type()));
                QVariant want = expected.value(i);
                QVERIFY(want.convert(v.userType()));
                QCOMPARE(v, want);
            }
        }
        // All three records are consumed exactly, and a fourth read from the exhausted stream
        // fails.
        QCOMPARE(in.left(), 0);
        QSqlRecord more = written.first();
        QVERIFY(!ReadRecStream(in.stream, more, utf8));
        QVERIFY(shown.isEmpty());
    }

    void emptyRecord()
    {
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("select 1")));
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        QSqlQuery inactive(db);
        // An inactive query writes nothing and still reports success.
        QVERIFY(WriteRec2Stream(out, inactive, true));
        QVERIFY(bytes.isEmpty());
        ReadStream in{QByteArray()};
        QSqlRecord none;
        // An empty layout reads nothing and succeeds, even on an empty stream.
        QVERIFY(ReadRecStream(in.stream, none, true));
    }

    // The length prefix always counts the bytes that follow it.
    void lengthPrefixCountsEncodedBytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("utf8");
        // clang-format off
        QTest::newRow("emoji cp1251") << u("a😀b") << false;
        // In UTF-8 the emoji takes four bytes, so "a😀b" gets a prefix of 1 + 4 + 1 = 6.
        QTest::newRow("emoji utf8") << u("a😀b") << true;
        QTest::newRow("chinese cp1251") << u("中文") << false;
        QTest::newRow("mixed utf8") << u("Ёж é €") << true;
        QTest::newRow("mixed cp1251") << u("Ёж é €") << false;
        // clang-format on
    }

    void lengthPrefixCountsEncodedBytes()
    {
        QFETCH(QString, text);
        QFETCH(bool, utf8);
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        QVERIFY(writeString(out, text, utf8));
        QVERIFY(bytes.size() >= 4);
        // The prefix is read as a little-endian qint32 from the first four bytes.
        const qint32 n = qFromLittleEndian<qint32>(bytes.constData());
        QCOMPARE(n, bytes.size() - 4);
        ReadStream in(bytes);
        // back starts non-empty, so the comparison proves readString replaced it.
        QString back = QStringLiteral("untouched");
        QVERIFY(readString(in.stream, back, utf8));
        QCOMPARE(in.left(), 0);
        // Characters windows-1251 lacks are lost on writing, so the expected text is the codec's
        // own round trip of the input.
        if (utf8)
            QCOMPARE(back, text);
        else
            QCOMPARE(back, QTextCodec::codecForName("windows-1251")
                               ->toUnicode(QTextCodec::codecForName("windows-1251")->fromUnicode(text)));
    }

    // Text written in one encoding and read in the other: no failure, other characters.
    void encodingMismatch_data()
    {
        QTest::addColumn<bool>("writeUtf8");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("readBack");
        // clang-format off
        QTest::newRow("ascii either way") << true << u("abc") << u("abc");
        QTest::newRow("utf8 read as cp1251") << true << u("Ж") << u("Р–");
        // A byte that forms no valid UTF-8 sequence reads as the Unicode replacement character.
        QTest::newRow("cp1251 read as utf8") << false << u("Ж") << QString(QChar(0xfffd));
        // clang-format on
    }

    void encodingMismatch()
    {
        QFETCH(bool, writeUtf8);
        QFETCH(QString, text);
        QFETCH(QString, readBack);
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        QVERIFY(writeString(out, text, writeUtf8));
        ReadStream in(bytes);
        QString got;
        // Read with the opposite flag to the one used for writing.
        QVERIFY(readString(in.stream, got, !writeUtf8));
        QCOMPARE(got, readBack);
    }

    // Corrupt or truncated length prefixes: false, nothing allocated, text unchanged.
    void badLength_data()
    {
        // Prefixes that are negative, far larger than the bytes present, one larger than them, or
        // themselves incomplete, and a stream with nothing in it.
        QTest::addColumn<QByteArray>("bytes");
        // clang-format off
        QTest::newRow("negative") << hex("ff ff ff ff 41");
        QTest::newRow("huge") << hex("ff ff ff 7f 41 42");
        QTest::newRow("one more than left") << hex("03 00 00 00 41 42");
        QTest::newRow("length cut short") << hex("02 00 00");
        QTest::newRow("nothing") << QByteArray();
        // clang-format on
    }

    void badLength()
    {
        QFETCH(QByteArray, bytes);
        {
            // Each block uses a fresh stream over the same bytes, since a failed read has moved
            // the position.
            ReadStream in(bytes);
            QString text = QStringLiteral("keep");
            QVERIFY(!readString(in.stream, text, true));
            QCOMPARE(text, QStringLiteral("keep"));
        }
        {
            ReadStream in(bytes);
            QByteArray b;
            QVERIFY(!readBytes(in.stream, b));
            // readBytes may have taken some bytes before failing, but never more than the input
            // held.
            QVERIFY(b.size() <= bytes.size());
        }
        {
            // The same through a field: flag 0 then the bad value.
            ReadStream in(QByteArray(1, '\0') + bytes);
            QVariant v = 5;
            // ReadVariantStream leaves v invalid on failure, dropping the 5 it held; ReadVarStream
            // leaves the text empty.
            QVERIFY(!ReadVariantStream(in.stream, QVariant::String, v, true));
            QVERIFY(!v.isValid());
            ReadStream in2(QByteArray(1, '\0') + bytes);
            QString t = QStringLiteral("x");
            QVERIFY(!ReadVarStream(in2.stream, QVariant::ByteArray, t, true));
            QVERIFY(t.isEmpty());
        }
        // Bad lengths fail quietly: no message is shown.
        QVERIFY(shown.isEmpty());
    }

    // On a pipe the size left is unknown: a huge prefix must still end in false, not in an
    // allocation of its size.
    void hugeLengthOnPipe()
    {
        int fds[2];
        QCOMPARE(::pipe(fds), 0);
        // A huge prefix followed by three bytes.
        const QByteArray bytes = hex("f0 ff ff 7f 41 42 43");
        // The bytes are written and the write end closed before reading, so the reader meets end
        // of input right after them.
        QCOMPARE(int(::write(fds[1], bytes.constData(), size_t(bytes.size()))), bytes.size());
        ::close(fds[1]);
        QFile pipe;
        QVERIFY(pipe.open(fds[0], QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
        // On a sequential device the bytes left are unknown, so the prefix cannot be checked
        // against them; the read must still fail, having taken at most the three bytes present.
        QVERIFY(pipe.isSequential());
        QDataStream in(&pipe);
        QByteArray b;
        QVERIFY(!readBytes(in, b));
        QVERIFY(b.size() <= 3);
    }

    // A complete value through a pipe still reads.
    void valueOnPipe()
    {
        int fds[2];
        QCOMPARE(::pipe(fds), 0);
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // 200000 bytes outgrow the pipe's buffer, so writing them from this thread would block
        // before any read.
        const QByteArray big(200000, 'z');
        QVERIFY(writeBytes(out, big));
        QFile writer;
        QVERIFY(writer.open(fds[1], QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
        QFile reader;
        QVERIFY(reader.open(fds[0], QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
        // Feed the pipe from a thread of its own, since it holds less than the value.
        QThread *feeder = QThread::create([&] {
            writer.write(bytes);
            // Closing the write end lets the reader see end of input after the value.
            writer.close();
        });
        // The lambda holds writer and bytes by reference; the wait below comes before either goes
        // out of scope.
        feeder->start();
        QDataStream in(&reader);
        QByteArray b;
        // The read runs while the feeder writes, waiting on the pipe for the rest of the value.
        const bool ok = readBytes(in, b);
        feeder->wait();
        delete feeder;
        QVERIFY(ok);
        QCOMPARE(b, big);
    }

    // Any nonzero flag byte means null; any nonzero Bool byte means true.
    void nonzeroBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        // clang-format off
        QTest::newRow("flag 2 is null") << hex("02") << QVariant() << QString();
        QTest::newRow("flag ff is null") << hex("ff") << QVariant() << QString();
        QTest::newRow("bool 2 is true") << hex("00 02") << QVariant(true) << u("true");
        QTest::newRow("bool 0 is false") << hex("00 00") << QVariant(false) << u("false");
        // clang-format on
    }

    void nonzeroBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        ReadStream a(bytes);
        // v and t start with other values, so each check proves the reader replaced them.
        QVariant v = 9;
        QVERIFY(ReadVariantStream(a.stream, QVariant::Bool, v, true));
        QCOMPARE(v, value);
        ReadStream b(bytes);
        QString t = QStringLiteral("x");
        QVERIFY(ReadVarStream(b.stream, QVariant::Bool, t, true));
        QCOMPARE(t, text);
        ReadStream c(bytes);
        QSqlRecord r = layout({QVariant::Bool});
        // Starting the field at false shows that a null flag clears it rather than leaving the old
        // value.
        r.setValue(0, false);
        QVERIFY(ReadRecStream(c.stream, r, true));
        QCOMPARE(r.isNull(0), !value.isValid());
        if (value.isValid())
            QCOMPARE(r.value(0), value);
    }

    // Display texts of ReadVarStream and variants of ReadVariantStream, from hand-laid bytes
    // for the types no driver here reports.
    void readerValues_data()
    {
        // Each row's bytes are the flag and the raw value, little-endian as the writer lays it
        // out; 32-bit values take four bytes and 64-bit ones eight.
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        // clang-format off
        QTest::newRow("int seven digits") << int(QVariant::Int) << hex("00 79 29 ed ff")
                                          << QVariant(-1234567) << u("-1234567");
        QTest::newRow("uint above int") << int(QVariant::UInt) << hex("00 00 28 6b ee")
                                        << QVariant(4000000000u) << u("4000000000");
        QTest::newRow("longlong") << int(QVariant::LongLong) << hex("00 00 00 00 00 00 00 00 80")
                                  << QVariant(std::numeric_limits<qlonglong>::min())
                                  << u("-9223372036854775808");
        QTest::newRow("ulonglong") << int(QVariant::ULongLong) << hex("00 ff ff ff ff ff ff ff ff")
                                   << QVariant(std::numeric_limits<qulonglong>::max())
                                   << u("18446744073709551615");
        // clang-format on
        const double third = 1.0 / 3.0;
        // The double is laid out by hand as writeValueForTest does: flag 0, then its bits in
        // little-endian order. Its display text is floatText with 8 digits under localeFormat.
        QByteArray thirdBytes(9, '\0');
        quint64 thirdBits;
        std::memcpy(&thirdBits, &third, sizeof thirdBits);
        qToLittleEndian<quint64>(thirdBits, thirdBytes.data() + 1);
        // clang-format off
        QTest::newRow("double third") << int(QVariant::Double) << thirdBytes << QVariant(third)
                                      << floatText(localeFormat, third, 8);
        // With the utf8 flag set, a byte array's display text is its bytes decoded as UTF-8.
        QTest::newRow("bytes as utf8 text") << int(QVariant::ByteArray) << hex("00 02 00 00 00 d0 96")
                                            << QVariant(hex("d0 96")) << u("Ж");
        QTest::newRow("string") << int(QVariant::String) << hex("00 01 00 00 00 41")
                                << QVariant(u("A")) << u("A");
        QTest::newRow("null int") << int(QVariant::Int) << hex("01") << QVariant() << QString();
        // clang-format on
    }

    void readerValues()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, bytes);
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        const auto t = QVariant::Type(type);
        ReadStream a(bytes);
        QVariant v;
        QVERIFY(ReadVariantStream(a.stream, t, v, true));
        QCOMPARE(v, value);
        // The type is compared only for values; a null reads as an invalid variant.
        if (value.isValid())
            QCOMPARE(int(v.type()), type);
        QCOMPARE(a.left(), 0);
        ReadStream b(bytes);
        QString s;
        QVERIFY(ReadVarStream(b.stream, t, s, true));
        QCOMPARE(s, text);
        QCOMPARE(b.left(), 0);
        ReadStream c(bytes);
        QSqlRecord r = layout({t});
        QVERIFY(ReadRecStream(c.stream, r, true));
        QCOMPARE(r.isNull(0), !value.isValid());
        if (value.isValid())
            QCOMPARE(r.value(0), value);
        // One byte short of the value: false, nothing stored.
        if (bytes.size() > 1) {
            // Dropping the last byte leaves the value incomplete; for the null row the single flag
            // byte is the whole field, so the size test leaves it out.
            ReadStream d(bytes.left(bytes.size() - 1));
            QVariant w;
            QVERIFY(!ReadVariantStream(d.stream, t, w, true));
            QVERIFY(!w.isValid());
            ReadStream e(bytes.left(bytes.size() - 1));
            QString s2;
            QVERIFY(!ReadVarStream(e.stream, t, s2, true));
            QVERIFY(s2.isEmpty());
        }
    }

    // While quoteStreamStrings is set, String values come back quoted (inner quotes as they are);
    // byte arrays shown as text are not quoted.
    void quotedStrings()
    {
        bool ok = false;
        const QByteArray bytes = writeRow(
            QStringLiteral("create table t(s text, b blob);insert into t values('it''s', x'41');"
                           "select s, b from t"),
            true, &ok);
        QVERIFY(ok);
        // Set only after writing, so the switch affects reading alone; it is set back at the end,
        // and init clears it as well.
        quoteStreamStrings = true;
        ReadStream a(bytes);
        QSqlRecord r = layout({QVariant::String, QVariant::ByteArray});
        QVERIFY(ReadRecStream(a.stream, r, true));
        // Quotes go around the text and the inner quote stays as it is: it's becomes 'it's'.
        QCOMPARE(r.value(0).toString(), u("'it's'"));
        QCOMPARE(r.value(1).toByteArray(), QByteArray("A"));
        ReadStream b(bytes);
        QString s;
        QVERIFY(ReadVarStream(b.stream, QVariant::String, s, true));
        QCOMPARE(s, u("'it's'"));
        // The same stream is read on past the string, so it yields the blob next; its text is the
        // raw A, unquoted.
        QVERIFY(ReadVarStream(b.stream, QVariant::ByteArray, s, true));
        QCOMPARE(s, u("A"));
        ReadStream c(bytes);
        QVariant v;
        QVERIFY(ReadVariantStream(c.stream, QVariant::String, v, true));
        QCOMPARE(v, QVariant(u("'it's'")));
        quoteStreamStrings = false;
        ReadStream d(bytes);
        QVERIFY(ReadVariantStream(d.stream, QVariant::String, v, true));
        // With the switch off the same bytes read plain.
        QCOMPARE(v, QVariant(u("it's")));
    }

    // A null field of an unsupported type is the flag alone and reads back as null.
    void nullOfUnsupportedType()
    {
        // Two nulls, one flag byte each.
        ReadStream a(hex("01 01"));
        QSqlRecord r = layout({QVariant::StringList, QVariant::Char});
        QVERIFY(ReadRecStream(a.stream, r, true));
        QVERIFY(r.isNull(0));
        QVERIFY(r.isNull(1));
        ReadStream b(hex("01"));
        QString s = QStringLiteral("x");
        QVERIFY(ReadVarStream(b.stream, QVariant::StringList, s, true));
        QVERIFY(s.isEmpty());
        ReadStream c(hex("01"));
        QVariant v = 1;
        QVERIFY(ReadVariantStream(c.stream, QVariant::Map, v, true));
        QVERIFY(!v.isValid());
        QVERIFY(shown.isEmpty());
    }

    // The writer meets a non-null value in a column the driver typed from a null first row.
    void writerUnsupportedType()
    {
        // Messages are then expected with a null parent.
        defaultMessageParent = nullptr;
        QSqlQuery q(db);
        // The row with n = 1 gives null in the second column and the row with n = 2 gives 5, so
        // the column's type comes from a null.
        QVERIFY(q.exec(QStringLiteral(
            "select 1, case when n = 1 then null else 5 end from (select 1 as n union all select 2 as n) "
            "order by n")));
        QVERIFY(q.next());
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        QVERIFY(WriteRec2Stream(out, q, true));
        // On the first row: the int field, then the null's flag.
        QCOMPARE(bytes.toHex(' '), hex("00 01 00 00 00 01").toHex(' '));
        QVERIFY(shown.isEmpty());
        QVERIFY(q.next());
        // On the second row the column is still Invalid-typed, though its value is 5.
        QCOMPARE(int(q.record().field(1).type()), int(QVariant::Invalid));
        bytes.clear();
        QDataStream out2(&bytes, QIODevice::WriteOnly);
        // The writer fails once it meets a value of an unsupported type, after writing the fields
        // before it.
        QVERIFY(!WriteRec2Stream(out2, q, true));
        // The partial record: the first field, then the failing field's flag 0.
        QCOMPARE(bytes.toHex(' '), hex("00 01 00 00 00 00").toHex(' '));
        // One message, naming the writer and the type of the value; its kind, buttons and parent
        // are pinned as the recorder logs them.
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, u("WriteRec2Stream: операция прервана.\n"
                                  "Тип данных \"qlonglong\" в таблице не поддерживается!"));
        QCOMPARE(shown[0].type, 1);
        QCOMPARE(shown[0].buttons, 1024);
        QCOMPARE(shown[0].parent, defaultMessageParent);
    }

    void readerUnsupportedType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");
        // clang-format off
        QTest::newRow("string list") << int(QVariant::StringList) << u("QStringList");
        QTest::newRow("char") << int(QVariant::Char) << u("QChar");
        // An Invalid type leaves the name between the quotes empty.
        QTest::newRow("invalid") << int(QVariant::Invalid) << QString();
        QTest::newRow("point") << int(QVariant::Point) << u("QPoint");
        // clang-format on
    }

    void readerUnsupportedType()
    {
        QFETCH(int, type);
        QFETCH(QString, name);
        const auto t = QVariant::Type(type);
        const QString second = u("\nТип данных \"") + name + u("\" в таблице не поддерживается!");
        QWidget *const parent = reinterpret_cast<QWidget *>(0x10); // only passed on, never used
        defaultMessageParent = parent;

        // A non-null flag followed by data, so each reader gets as far as the type check.
        ReadStream a(hex("00 01 00 00 00"));
        QString s = QStringLiteral("x");
        QVERIFY(!ReadVarStream(a.stream, t, s, true));
        QVERIFY(s.isEmpty());
        ReadStream b(hex("00 01 00 00 00"));
        QVariant v = 1;
        QVERIFY(!ReadVariantStream(b.stream, t, v, true));
        QVERIFY(!v.isValid());
        // An Int field, then a field of the tested type: the record reader keeps the 7 it read
        // before stopping.
        ReadStream c(hex("00 07 00 00 00 00 01 00 00 00"));
        QSqlRecord r = layout({QVariant::Int, t});
        QVERIFY(!ReadRecStream(c.stream, r, true));
        QCOMPARE(r.value(0), QVariant(7));

        // Each of the three readers shows its own message, in call order, each starting with the
        // reader's name.
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown[0].text, u("ReadVarStream: операция прервана.") + second);
        QCOMPARE(shown[1].text, u("ReadVariantStream: операция прервана.") + second);
        QCOMPARE(shown[2].text, u("ReadRecStream: операция прервана.") + second);
        for (const MessageRecorder::Message &c : shown.messages()) {
            QCOMPARE(c.type, 1);
            QCOMPARE(c.buttons, 1024);
            QCOMPARE(c.parent, parent);
        }
        // Reset so that later messages do not carry the fake parent.
        defaultMessageParent = nullptr;
    }

    void readPastEnd()
    {
        bool ok = false;
        const QByteArray bytes = writeRow(
            QStringLiteral("create table t(a integer);insert into t values(3);select a from t"), true, &ok);
        QVERIFY(ok);
        ReadStream in(bytes);
        QVariant v;
        // Exactly one field was written, so a second read from the same stream finds nothing and
        // both readers fail.
        QVERIFY(ReadVariantStream(in.stream, QVariant::Int, v, true));
        QCOMPARE(v, QVariant(3));
        QVERIFY(!ReadVariantStream(in.stream, QVariant::Int, v, true));
        QString s;
        QVERIFY(!ReadVarStream(in.stream, QVariant::Int, s, true));
    }

    // Dates and times from a driver that reports them as such (SQLite through ODBC): the day
    // number written, and the same date and clock fields read back, in every time zone.
    void dateTimeRoundTrip_data()
    {
        QTest::addColumn<QString>("decl");
        QTest::addColumn<QString>("literal");
        QTest::addColumn<int>("type");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<double>("dayNumber");
        // zero is day 0: whole days count from it and the time of day is the fraction, so 18:00 is
        // 18/24 = 0.75.
        const QDate zero(1899, 12, 30);
        // clang-format off
        QTest::newRow("date of day 0") << u("date") << u("1899-12-30") << int(QVariant::Date) << zero
                                       << QTime(0, 0) << 0.0;
        QTest::newRow("date before day 0") << u("date") << u("1899-12-29") << int(QVariant::Date)
                                           << QDate(1899, 12, 29) << QTime(0, 0) << -1.0;
        QTest::newRow("leap day") << u("date") << u("2024-02-29") << int(QVariant::Date)
                                  << QDate(2024, 2, 29) << QTime(0, 0) << 45351.0;
        QTest::newRow("Berlin spring-forward day") << u("date") << u("2026-03-29") << int(QVariant::Date)
                                                   << QDate(2026, 3, 29) << QTime(0, 0) << 46110.0;
        QTest::newRow("midnight") << u("time") << u("00:00:00") << int(QVariant::Time) << zero
                                  << QTime(0, 0) << 0.0;
        QTest::newRow("evening") << u("time") << u("18:00:00") << int(QVariant::Time) << zero
                                 << QTime(18, 0) << 0.75;
        QTest::newRow("last second") << u("time") << u("23:59:59") << int(QVariant::Time) << zero
                                     << QTime(23, 59, 59) << 86399.0 / 86400.0;
        // Before day 0 the time moves the number further down: day -1 at 06:00 is -1 - 6/24 =
        // -1.25.
        QTest::newRow("before day 0 subtracts the time") << u("timestamp") << u("1899-12-29 06:00:00")
                                                         << int(QVariant::DateTime) << QDate(1899, 12, 29)
                                                         << QTime(6, 0) << -1.25;
        // Two days after day 0 at noon: 2 + 12/24 = 2.5.
        QTest::newRow("noon of 1.1.1900") << u("timestamp") << u("1900-01-01 12:00:00")
                                          << int(QVariant::DateTime) << QDate(1900, 1, 1) << QTime(12, 0)
                                          << 2.5;
        QTest::newRow("1812 with milliseconds")
            << u("timestamp") << u("1812-09-07 10:30:15.250") << int(QVariant::DateTime)
            << QDate(1812, 9, 7) << QTime(10, 30, 15, 250)
            << double(zero.daysTo(QDate(1812, 9, 7))) - (10 * 3600 + 30 * 60 + 15.25) / 86400.0;
        QTest::newRow("milliseconds") << u("timestamp") << u("2024-06-01 12:34:56.789")
                                      << int(QVariant::DateTime) << QDate(2024, 6, 1)
                                      << QTime(12, 34, 56, 789)
                                      << double(zero.daysTo(QDate(2024, 6, 1)))
                                             + (12 * 3600 + 34 * 60 + 56.789) / 86400.0;
        // A clock time that does not exist locally in Berlin; the day number still carries it,
        // 2.5/24 for 02:30.
        QTest::newRow("inside Berlin's spring gap") << u("timestamp") << u("2026-03-29 02:30:00")
                                                    << int(QVariant::DateTime) << QDate(2026, 3, 29)
                                                    << QTime(2, 30) << 46110.0 + 2.5 / 24.0;
        QTest::newRow("inside Berlin's spring gap of 2021") << u("timestamp") << u("2021-03-28 02:30:00")
                                                            << int(QVariant::DateTime) << QDate(2021, 3, 28)
                                                            << QTime(2, 30)
                                                            << double(zero.daysTo(QDate(2021, 3, 28))) + 2.5 / 24.0;
        // A clock time that occurs twice locally; its day number is formed as on any other day.
        QTest::newRow("Berlin's repeated hour") << u("timestamp") << u("2026-10-25 02:30:00")
                                                << int(QVariant::DateTime) << QDate(2026, 10, 25)
                                                << QTime(2, 30)
                                                << double(zero.daysTo(QDate(2026, 10, 25))) + 2.5 / 24.0;
        // clang-format on
    }

    void dateTimeRoundTrip()
    {
        QFETCH(QString, decl);
        QFETCH(QString, literal);
        QFETCH(int, type);
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        QFETCH(double, dayNumber);

        QString error;
        // Each row makes its own file with one row: k 1, v from the literal in the declared type,
        // and n a value beyond 32 bits.
        const QString file = odbc->createSqliteFile(
            QStringLiteral("dt.db"),
            QStringLiteral("create table t(k integer, v %1, n bigint);"
                           "insert into t values(1, '%2', 5000000000);")
                .arg(decl, literal),
            &error);
        QVERIFY2(!file.isEmpty(), qPrintable(error));
        // The DSN is added for each row and removed at the end of the row.
        QVERIFY(odbc->addSqliteDsn(QStringLiteral("rsdsn"), file));
        {
            QSqlDatabase c = OdbcTestEnv::openOdbc(QStringLiteral("rsodbc"), QStringLiteral("rsdsn"),
                                                   QString(), QString(), &error);
            QVERIFY2(c.isOpen(), qPrintable(error));
            QSqlQuery q(c);
            q.setForwardOnly(true);
            QVERIFY2(q.exec(QStringLiteral("select v, n, k from t")), qPrintable(q.lastError().text()));
            QVERIFY(q.next());
            const QSqlRecord layoutOfQuery = q.record();
            QCOMPARE(int(layoutOfQuery.field(0).type()), type);
            // The bigint column comes back as LongLong, so the record also carries an 8-byte
            // integer field.
            QCOMPARE(int(layoutOfQuery.field(1).type()), int(QVariant::LongLong));

            QByteArray bytes;
            QDataStream out(&bytes, QIODevice::WriteOnly);
            QVERIFY(WriteRec2Stream(out, q, true));
            // v and n take a flag and eight bytes each, k a flag and four: 9 + 9 + 5 = 23.
            QCOMPARE(bytes.size(), 1 + 8 + 1 + 8 + 1 + 4);
            QCOMPARE(bytes.at(0), '\0');
            double written;
            // The day number sits right after v's flag, as little-endian double bits.
            quint64 bits = qFromLittleEndian<quint64>(bytes.constData() + 1);
            std::memcpy(&written, &bits, sizeof written);
            // Compared within 1e-9 rather than exactly, printed with 17 significant digits on
            // failure.
            QVERIFY2(qAbs(written - dayNumber) < 1e-9, qPrintable(QString::number(written, 'g', 17) + " != "
                                                                  + QString::number(dayNumber, 'g', 17)));
            // n starts at byte 10: after v's 9 bytes and n's own flag.
            QCOMPARE(qFromLittleEndian<qint64>(bytes.constData() + 10), qint64(5000000000LL));

            ReadStream in(bytes);
            // A copy of the query's layout with its values cleared.
            QSqlRecord r = layoutOfQuery;
            r.clearValues();
            QVERIFY(ReadRecStream(in.stream, r, true));
            QCOMPARE(in.left(), 0);
            const QVariant v = r.value(0);
            QCOMPARE(int(v.type()), type);
            if (type == QVariant::Date) {
                QCOMPARE(v.toDate(), date);
            } else if (type == QVariant::Time) {
                QCOMPARE(v.toTime(), time);
            } else {
                // Valid also where the clock time does not exist locally (a daylight-saving gap);
                // otherwise a local-time value.
                const QDateTime dt = v.toDateTime();
                QVERIFY(dt.isValid());
                QCOMPARE(dt.date(), date);
                QCOMPARE(dt.time(), time);
                // The time spec is checked only where the local clock time exists; in a gap only
                // the date and clock fields are held to.
                if (QDateTime(date, time, Qt::LocalTime).isValid())
                    QCOMPARE(dt.timeSpec(), Qt::LocalTime);

                // The single-field reader must give the same date and clock as the record reader.
                ReadStream single(bytes);
                QVariant field;
                QVERIFY(ReadVariantStream(single.stream, QVariant::DateTime, field, true));
                QCOMPARE(int(field.type()), int(QVariant::DateTime));
                QVERIFY(field.toDateTime().isValid());
                QCOMPARE(field.toDateTime().date(), date);
                QCOMPARE(field.toDateTime().time(), time);
            }
            QCOMPARE(r.value(1), QVariant(qlonglong(5000000000LL)));

            // What was read binds as the stored value (into SQLite through Qt's own driver, which
            // binds a date-time by its ISO text, and through ODBC) and writes back to the same bytes.
            const QString isoFields = type == QVariant::Date ? date.toString(Qt::ISODate)
                                      : type == QVariant::Time
                                          ? time.toString(QStringLiteral("HH:mm:ss"))
                                          : date.toString(Qt::ISODate) + QLatin1Char('T')
                                                + time.toString(QStringLiteral("HH:mm:ss.zzz"));
            QSqlQuery local(db);
            local.exec(QStringLiteral("drop table if exists b"));
            QVERIFY(local.exec(QStringLiteral("create table b(v)")));
            QVERIFY(local.prepare(QStringLiteral("insert into b values(?)")));
            local.addBindValue(r.value(0));
            QVERIFY2(local.exec(), qPrintable(local.lastError().text()));
            QVERIFY(local.exec(QStringLiteral("select v from b")));
            QVERIFY(local.next());
            // isoFields is the text Qt's SQLite driver is expected to store for the value; it is
            // matched as a prefix, since the stored text may carry more.
            QVERIFY2(local.value(0).toString().startsWith(isoFields),
                     qPrintable(local.value(0).toString() + " for " + isoFields));
            local.finish();

            QSqlQuery insert(c);
            QVERIFY(insert.prepare(QStringLiteral("insert into t(k, v, n) values(2, ?, ?)")));
            // Bound back through ODBC as a new row with k 2, the value must be stored as the same
            // literal it came from.
            insert.addBindValue(r.value(0));
            insert.addBindValue(r.value(1));
            QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
            QSqlQuery stored(c);
            // Cast to text, so the stored form is read rather than a typed value.
            QVERIFY(stored.exec(QStringLiteral("select cast(v as text) from t where k = 2")));
            QVERIFY(stored.next());
            QVERIFY2(stored.value(0).toString().startsWith(literal), qPrintable(stored.value(0).toString()));
            stored.finish();
            QSqlQuery again(c);
            again.setForwardOnly(true);
            QVERIFY(again.exec(QStringLiteral("select v, n, k from t where k = 2")));
            QVERIFY(again.next());
            QByteArray rewritten;
            QDataStream out2(&rewritten, QIODevice::WriteOnly);
            QVERIFY(WriteRec2Stream(out2, again, true));
            // The first 18 bytes cover v and n; k differs, 1 against 2, and is left out.
            QCOMPARE(rewritten.left(18).toHex(' '), bytes.left(18).toHex(' '));

            // The display text of the same field.
            ReadStream text(bytes);
            QString shownText;
            QVERIFY(ReadVarStream(text.stream, QVariant::Type(type), shownText, true));
            // The display text is expected in the short date and time formats of localeFormat's
            // locale, date and time joined by a blank for a date-time.
            const QLocale &locale = *localeFormat.locale;
            const QString expected = type == QVariant::Date
                                         ? locale.toString(date, localeFormat.shortDateFormat)
                                     : type == QVariant::Time
                                         ? locale.toString(time, localeFormat.shortTimeFormat)
                                         : locale.toString(date, localeFormat.shortDateFormat)
                                               + QLatin1Char(' ')
                                               + locale.toString(time, localeFormat.shortTimeFormat);
            QCOMPARE(shownText, expected);
        }
        // The connection is closed before the DSN is removed; the next row makes both again.
        OdbcTestEnv::closeConnection(QStringLiteral("rsodbc"));
        QVERIFY(odbc->removeDsn(QStringLiteral("rsdsn")));
    }

    // Every whole second of a day survives the trip (no value comes back a millisecond early).
    void wholeSecondsSurvive()
    {
        // Days before, at and after day 0, stepping by 7 seconds: 12343 times per day, from 0 to
        // 86394.
        for (int day : {-40000, -1, 0, 1, 46110}) {
            for (int sec = 0; sec < 86400; sec += 7) {
                // UTC values, so no local gap or repeated hour enters the check.
                const QDateTime value(QDate(1899, 12, 30).addDays(day), QTime(0, 0).addSecs(sec), Qt::UTC);
                QByteArray bytes;
                {
                    QDataStream out(&bytes, QIODevice::WriteOnly);
                    QVERIFY(writeValueForTest(out, value));
                }
                ReadStream in(bytes);
                QVariant back;
                QVERIFY(ReadVariantStream(in.stream, QVariant::DateTime, back, true));
                // Only the date and clock fields are compared, not the time spec.
                if (back.toDateTime().date() != value.date() || back.toDateTime().time() != value.time())
                    QFAIL(qPrintable(value.toString(Qt::ISODateWithMs) + " came back as "
                                     + back.toDateTime().toString(Qt::ISODateWithMs)));
            }
        }
    }

    // Writing into a stream that cannot take the bytes reports false.
    void shortWrite()
    {
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("select 'abc'")));
        QVERIFY(q.next());
        QBuffer readOnly;
        // A buffer opened read-only takes no writes, so each writer must report false.
        readOnly.open(QIODevice::ReadOnly);
        QDataStream out(&readOnly);
        QVERIFY(!WriteRec2Stream(out, q, true));
        QVERIFY(!writeString(out, u("x"), true));
        QVERIFY(!writeBytes(out, QByteArray("x")));
    }
};

QTEST_GUILESS_MAIN(tst_recordstream)
#include "tst_recordstream.moc"
