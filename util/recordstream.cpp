#include "recordstream.h"

#include "epochtime.h"
#include "formatsettings.h"
#include "librarystatics.h"
#include "messages.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QIODevice>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextCodec>
#include <QTime>
#include <QtEndian>

#include <cstring>

bool quoteStreamStrings = false;

namespace {

// Largest piece read at once from a device whose remaining size is unknown, so that a corrupt
// length prefix on a pipe or socket cannot make the reader allocate it in one go.
const int sequentialChunk = 1 << 16;

QTextCodec *cp1251()
{
    static QTextCodec *codec = QTextCodec::codecForName("windows-1251");
    return codec;
}

bool writeRaw(QDataStream &out, const void *data, int size)
{
    if (size == 0)
        return true;
    return out.writeRawData(static_cast<const char *>(data), size) == size;
}

bool readRaw(QDataStream &in, void *data, int size)
{
    if (size == 0)
        return true;
    return in.readRawData(static_cast<char *>(data), size) == size;
}

template <typename T>
bool writeLE(QDataStream &out, T value)
{
    uchar buf[sizeof(T)];
    qToLittleEndian<T>(value, buf);
    return writeRaw(out, buf, int(sizeof(T)));
}

template <typename T>
bool readLE(QDataStream &in, T &value)
{
    uchar buf[sizeof(T)];
    if (!readRaw(in, buf, int(sizeof(T))))
        return false;
    value = qFromLittleEndian<T>(buf);
    return true;
}

bool writeDouble(QDataStream &out, double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return writeLE<quint64>(out, bits);
}

bool readDouble(QDataStream &in, double &value)
{
    quint64 bits;
    if (!readLE<quint64>(in, bits))
        return false;
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

// Bytes still to come on the stream's device, or -1 when the device cannot tell.
qint64 bytesLeft(QDataStream &in)
{
    QIODevice *dev = in.device();
    if (!dev || dev->isSequential())
        return -1;
    return dev->bytesAvailable();
}

// Reads a length prefix and that many bytes. On a random-access device a length beyond the
// end is refused before anything is allocated; elsewhere the bytes are read in pieces.
bool readCounted(QDataStream &in, QByteArray &bytes)
{
    qint32 n;
    if (!readLE<qint32>(in, n) || n < 0)
        return false;
    const qint64 left = bytesLeft(in);
    if (left >= 0) {
        if (n > left)
            return false;
        bytes.resize(n);
        return readRaw(in, bytes.data(), n);
    }
    bytes.clear();
    while (bytes.size() < n) {
        const int piece = qMin(sequentialChunk, n - bytes.size());
        const int at = bytes.size();
        bytes.resize(at + piece);
        const int got = in.readRawData(bytes.data() + at, piece);
        if (got != piece) {
            bytes.resize(at + qMax(got, 0));
            return false;
        }
    }
    return true;
}

QByteArray encodeText(const QString &text, bool utf8)
{
    return utf8 ? text.toUtf8() : cp1251()->fromUnicode(text);
}

QString decodeText(const QByteArray &bytes, bool utf8)
{
    return utf8 ? QString::fromUtf8(bytes) : cp1251()->toUnicode(bytes);
}

QString quoted(const QString &text)
{
    return quoteStreamStrings ? QLatin1Char('\'') + text + QLatin1Char('\'') : text;
}

// Date, Time and DateTime travel as day numbers of their date and time fields; the zone label
// plays no part, so UTC is used to build the helper values (it has no gaps).
double dateDayNumber(const QDate &date)
{
    return dayNumber(QDateTime(date, QTime(0, 0), Qt::UTC));
}

double timeDayNumber(const QTime &time)
{
    return dayNumber(QDateTime(zeroDate, time, Qt::UTC));
}

bool isSupported(QVariant::Type type)
{
    switch (type) {
    case QVariant::Bool:
    case QVariant::Int:
    case QVariant::UInt:
    case QVariant::LongLong:
    case QVariant::ULongLong:
    case QVariant::Double:
    case QVariant::String:
    case QVariant::ByteArray:
    case QVariant::Date:
    case QVariant::Time:
    case QVariant::DateTime:
        return true;
    default:
        return false;
    }
}

void unsupportedMessage(const char *routine, const char *typeName)
{
    const QString text = QString::fromLatin1(routine)
                         + QString::fromUtf8(": операция прервана.\nТип данных \"")
                         + QString::fromLatin1(typeName ? typeName : "")
                         + QString::fromUtf8("\" в таблице не поддерживается!");
    messageHook(defaultMessageParent, text, 1, 1024);
}

bool writeValue(QDataStream &out, QVariant::Type type, const QVariant &v, bool utf8)
{
    switch (type) {
    case QVariant::Bool:
        return writeLE<quint8>(out, v.toBool() ? 1 : 0);
    case QVariant::Int:
        return writeLE<qint32>(out, v.toInt());
    case QVariant::UInt:
        return writeLE<quint32>(out, v.toUInt());
    case QVariant::LongLong:
        return writeLE<qint64>(out, v.toLongLong());
    case QVariant::ULongLong:
        return writeLE<quint64>(out, v.toULongLong());
    case QVariant::Double:
        return writeDouble(out, v.toDouble());
    case QVariant::String:
        return writeString(out, v.toString(), utf8);
    case QVariant::ByteArray:
        return writeBytes(out, v.toByteArray());
    case QVariant::Date:
        return writeDouble(out, dateDayNumber(v.toDate()));
    case QVariant::Time:
        return writeDouble(out, timeDayNumber(v.toTime()));
    case QVariant::DateTime:
        return writeDouble(out, dayNumber(v.toDateTime()));
    default:
        return false;
    }
}

// A little-endian integer of the stream's width T, stored as a variant of type V.
template <typename T, typename V>
bool readNumber(QDataStream &in, QVariant &value)
{
    T x;
    if (!readLE<T>(in, x))
        return false;
    value = QVariant(V(x));
    return true;
}

// Reads the value of a supported type (the null flag is already consumed).
bool readValue(QDataStream &in, QVariant::Type type, QVariant &value, bool utf8)
{
    switch (type) {
    case QVariant::Bool: // any nonzero byte is true
        return readNumber<quint8, bool>(in, value);
    case QVariant::Int:
        return readNumber<qint32, int>(in, value);
    case QVariant::UInt:
        return readNumber<quint32, uint>(in, value);
    case QVariant::LongLong:
        return readNumber<qint64, qlonglong>(in, value);
    case QVariant::ULongLong:
        return readNumber<quint64, qulonglong>(in, value);
    case QVariant::Double: {
        double x;
        if (!readDouble(in, x))
            return false;
        value = QVariant(x);
        return true;
    }
    case QVariant::String: {
        QString s;
        if (!readString(in, s, utf8))
            return false;
        value = QVariant(quoted(s));
        return true;
    }
    case QVariant::ByteArray: {
        QByteArray b;
        if (!readBytes(in, b))
            return false;
        value = QVariant(b);
        return true;
    }
    case QVariant::Date:
    case QVariant::Time:
    case QVariant::DateTime: {
        double x;
        if (!readDouble(in, x))
            return false;
        QDateTime dt = fromDayNumber(x);
        if (!dt.isValid() && dt.date().isValid() && dt.time().isValid()) {
            // The clock time falls into a local daylight-saving gap, where a local-time value
            // is invalid: the same date and time fields labelled UTC, which has no gaps, so the
            // value binds and writes back as stored.
            dt = QDateTime(dt.date(), dt.time(), Qt::UTC);
        }
        if (type == QVariant::Date)
            value = QVariant(dt.date());
        else if (type == QVariant::Time)
            value = QVariant(dt.time());
        else
            value = QVariant(dt);
        return true;
    }
    default:
        return false;
    }
}

// Reads the null flag; *isNull tells what it said.
bool readFlag(QDataStream &in, bool &isNull)
{
    quint8 flag;
    if (!readLE<quint8>(in, flag))
        return false;
    isNull = flag != 0;
    return true;
}

// One field of the given type: value becomes invalid, then holds what was read; a null field
// leaves it invalid. False on a short read, and with the message for an unsupported type.
bool readField(QDataStream &in, QVariant::Type type, const char *routine, QVariant &value, bool utf8)
{
    value = QVariant();
    bool isNull;
    if (!readFlag(in, isNull))
        return false;
    if (isNull)
        return true;
    if (!isSupported(type)) {
        unsupportedMessage(routine, QVariant::typeToName(int(type)));
        return false;
    }
    QVariant read;
    if (!readValue(in, type, read, utf8))
        return false;
    value = read;
    return true;
}

} // namespace

bool writeString(QDataStream &out, const QString &text, bool utf8)
{
    return writeBytes(out, encodeText(text, utf8));
}

bool readString(QDataStream &in, QString &text, bool utf8)
{
    QByteArray bytes;
    if (!readCounted(in, bytes))
        return false;
    text = decodeText(bytes, utf8);
    return true;
}

bool writeBytes(QDataStream &out, const QByteArray &bytes)
{
    if (!writeLE<qint32>(out, qint32(bytes.size())))
        return false;
    return writeRaw(out, bytes.constData(), bytes.size());
}

bool readBytes(QDataStream &in, QByteArray &bytes)
{
    return readCounted(in, bytes);
}

bool WriteRec2Stream(QDataStream &out, QSqlQuery &query, bool utf8)
{
    const QSqlRecord record = query.record();
    const int count = record.count();
    for (int i = 0; i < count; ++i) {
        const bool isNull = query.isNull(i);
        if (!writeLE<quint8>(out, isNull ? 1 : 0))
            return false;
        if (isNull)
            continue;
        const QSqlField field = record.field(i);
        const QVariant::Type type = field.type();
        if (!isSupported(type)) {
            unsupportedMessage("WriteRec2Stream", field.value().typeName());
            return false;
        }
        if (!writeValue(out, type, query.value(i), utf8))
            return false;
    }
    return true;
}

bool ReadRecStream(QDataStream &in, QSqlRecord &record, bool utf8)
{
    const int count = record.count();
    for (int i = 0; i < count; ++i) {
        bool isNull;
        if (!readFlag(in, isNull))
            return false;
        if (isNull) {
            record.setNull(i);
            continue;
        }
        const QSqlField field = record.field(i);
        const QVariant::Type type = field.type();
        if (!isSupported(type)) {
            unsupportedMessage("ReadRecStream", field.value().typeName());
            return false;
        }
        QVariant value;
        if (!readValue(in, type, value, utf8))
            return false;
        record.setValue(i, value);
    }
    return true;
}

bool ReadVarStream(QDataStream &in, QVariant::Type type, QString &text, bool utf8)
{
    text.clear();
    QVariant value;
    if (!readField(in, type, "ReadVarStream", value, utf8))
        return false;
    if (!value.isValid())
        return true; // null: the empty text
    const QLocale &locale = *localeFormat.locale;
    switch (type) {
    case QVariant::Bool:
        text = value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        break;
    case QVariant::Int:
    case QVariant::LongLong:
        text = locale.toString(value.toLongLong());
        break;
    case QVariant::UInt:
    case QVariant::ULongLong:
        text = locale.toString(value.toULongLong());
        break;
    case QVariant::Double:
        text = floatText(localeFormat, value.toDouble(), 8);
        break;
    case QVariant::String:
        text = value.toString();
        break;
    case QVariant::ByteArray:
        text = decodeText(value.toByteArray(), utf8);
        break;
    case QVariant::Date:
        text = locale.toString(value.toDate(), localeFormat.shortDateFormat);
        break;
    case QVariant::Time:
        text = locale.toString(value.toTime(), localeFormat.shortTimeFormat);
        break;
    case QVariant::DateTime: {
        // The stream carries date and clock fields; shown as they are, also when that clock
        // time does not exist in the local zone (a daylight-saving gap would blank the text).
        QDateTime fields = value.toDateTime();
        fields.setTimeSpec(Qt::UTC);
        text = dateTimeText(localeFormat, fields);
        break;
    }
    default:
        break;
    }
    return true;
}

bool ReadVariantStream(QDataStream &in, QVariant::Type type, QVariant &value, bool utf8)
{
    return readField(in, type, "ReadVariantStream", value, utf8);
}
