#pragma once
// Record streams: the current row of a query in a compact binary form, and back.
//
// A record is its fields back to back, in record order, with nothing around them: no header,
// no count, no type tags. Each field is a null flag byte (1 null, 0 a value follows) and then,
// for a value, its bytes by the column type, little-endian:
//   Bool 1 byte; Int, UInt 4; LongLong, ULongLong 8; Double 8 (IEEE binary64);
//   String and ByteArray a signed 32-bit byte count and the bytes;
//   Date, Time, DateTime an 8-byte day number (days since 30.12.1899, time as the fraction).
// Writer and reader must agree on the column types and on utf8 (UTF-8 text when set,
// windows-1251 when clear). Everything goes through the data stream's raw-byte calls, so its
// byte order and version settings do not matter.

#include <QDataStream>
#include <QString>
#include <QVariant>

class QByteArray;
class QSqlQuery;
class QSqlRecord;

// While set, every String value a reader takes from a stream comes back between single quotes
// (inner quotes are not doubled). Set only by callers; the writer ignores it.
extern bool quoteStreamStrings;

// Appends the row query stands on; false on a short write or an unsupported column type
// (the latter also shows a message through messageHook).
bool WriteRec2Stream(QDataStream &out, QSqlQuery &query, bool utf8);

// Reads one record laid out like record (its field types) into record. A DateTime comes back
// as a local-time value of the stored date and time fields; one whose clock time falls into a
// local daylight-saving gap (invalid as local time) comes back with the same fields as UTC.
bool ReadRecStream(QDataStream &in, QSqlRecord &record, bool utf8);

// Reads one field of the given type as display text ("" for a null field).
bool ReadVarStream(QDataStream &in, QVariant::Type type, QString &text, bool utf8);

// Reads one field of the given type as a variant (invalid for a null field).
bool ReadVariantStream(QDataStream &in, QVariant::Type type, QVariant &value, bool utf8);

// A text as its byte count and encoded bytes (UTF-8 or windows-1251).
bool writeString(QDataStream &out, const QString &text, bool utf8);
// Reads what writeString wrote; text is replaced only when everything was read. A negative
// count, or one larger than what the stream still holds, ends the read with false.
bool readString(QDataStream &in, QString &text, bool utf8);

// Raw bytes as their count and the bytes.
bool writeBytes(QDataStream &out, const QByteArray &bytes);
// Reads what writeBytes wrote; a negative count, or one larger than what the stream still
// holds, ends the read with false.
bool readBytes(QDataStream &in, QByteArray &bytes);
