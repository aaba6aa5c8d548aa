/*
 * Builds SQL text from values: typed literals, null-aware equality conditions, column definition
 * lists copied from a query's record, and string literals that spell double quotes and backquotes
 * through a character function. Values that arrive as text convert by the default locale first,
 * then the C locale. Integers inside literals use localeFormat's locale, while the display forms
 * (forSql clear) follow the FormatSettings the caller passes.
 */
#include "sqltext.h"

#include "epochtime.h"
#include "formatsettings.h"
#include "librarystatics.h"
#include "messages.h"
#include "numbers.h"
#include "textutil.h"

#include <QLocale>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Text values convert to numbers by the default locale first, then by the C locale.
qlonglong toLongLong(const QVariant &v, bool *ok)
{
    // Only a QString variant takes the two-locale path; other types use QVariant's own conversion,
    // which sets ok.
    if (v.userType() == QMetaType::QString) {
        const QString s = v.toString();
        const qlonglong n = QLocale().toLongLong(s, ok);
        return *ok ? n : QLocale::c().toLongLong(s, ok);
    }
    return v.toLongLong(ok);
}

int toInt(const QVariant &v, bool *ok)
{
    if (v.userType() == QMetaType::QString) {
        // n stays 0 when parseInt reports failure.
        int n = 0;
        *ok = parseInt(v.toString(), &n);
        return n;
    }
    return v.toInt(ok);
}

double toDouble(const QVariant &v, bool *ok)
{
    if (v.userType() == QMetaType::QString) {
        const QString s = v.toString();
        const double d = QLocale().toDouble(s, ok);
        return *ok ? d : QLocale::c().toDouble(s, ok);
    }
    return v.toDouble(ok);
}

bool isReal(const QVariant &v)
{
    return v.userType() == QMetaType::Double || v.userType() == QMetaType::Float;
}

// The value as a 32-bit (wide clear) or 64-bit integer; with roundReals a real value, or a text
// that is no integer, is read as a real and rounded half away from zero.
bool integerValue(const QVariant &value, bool roundReals, bool wide, qlonglong *n)
{
    bool ok = false;
    *n = wide ? toLongLong(value, &ok) : toInt(value, &ok);
    // Example, narrow with roundReals: the text "2.5" fails as an integer, reads as the real 2.5
    // and roundToInt gives 3. A Double variant always takes this path, so 2.4 gives 2. Without
    // roundReals a failed integer read returns false.
    if (roundReals && (!ok || isReal(value))) {
        const double d = toDouble(value, &ok);
        if (!ok)
            return false;
        *n = wide ? roundToInt64(d) : roundToInt(d);
    }
    return ok;
}

// Integers inside literals: decimal digits of the library's locale, no group separators.
QString number(qlonglong n)
{
    return localeFormat.locale->toString(n);
}

QString unsignedNumber(qulonglong n)
{
    return localeFormat.locale->toString(n);
}

QString clock(const QTime &t)
{
    // Hours, minutes and seconds, each passed through twoDigits, joined by colons.
    return twoDigits(number(t.hour())) + QLatin1Char(':') + twoDigits(number(t.minute())) + QLatin1Char(':')
           + twoDigits(number(t.second()));
}

QString monthDayYear(const QDate &d)
{
    // Month first, then day, then year, each without padding, as the #...# literals below need.
    return number(d.month()) + QLatin1Char('/') + number(d.day()) + QLatin1Char('/') + number(d.year());
}

// Builds the literal expression; the two dialects differ in the joiner and the character function.
QString literalWithCharFunctions(const QString &text, const QString &joiner, const QString &fnOpen,
                                 const QString &fnClose)
{
    // Each double quote or backquote ends the current quoted piece and becomes fnOpen, its code
    // and fnClose; the code is specialCharCodes[0] for a double quote and [1] for a backquote.
    const QString specials = QStringLiteral("\"`");
    int pos = indexOfAny(specials, text, 0);
    if (pos < 0)
        return quoted(text, QLatin1Char('\''));
    QString out;
    int start = 0;
    bool firstPart = true;
    while (pos >= 0) {
        const QString code = specialCharCodes[text.at(pos) == QLatin1Char('"') ? 0 : 1];
        const QString piece = text.mid(start, pos - start);
        // The joiner goes before every part after the first, and an empty piece adds no ''
        // literal. Oracle trace: a"b gives 'a'||chr(c0)||'b', and two double quotes in a row give
        // chr(c0)||chr(c0), where c0 is specialCharCodes[0].
        if (!firstPart)
            out += joiner;
        if (!piece.isEmpty())
            out += quoted(piece, QLatin1Char('\'')) + joiner;
        out += fnOpen + code + fnClose;
        firstPart = false;
        start = pos + 1;
        pos = indexOfAny(specials, text, start);
    }
    // Text after the last special becomes one more quoted piece; text ending in a special ends
    // with the function call.
    if (start < text.size())
        out += joiner + quoted(text.mid(start), QLatin1Char('\''));
    return out;
}

} // namespace

QString quoted(QString text, QChar quote)
{
    // The text passes through doubleChar with the quote, then the quote is put on both ends.
    return quote + doubleChar(text, quote) + quote;
}

QString oracleLiteral(const QString &text)
{
    return literalWithCharFunctions(text, QStringLiteral("||"), QStringLiteral("chr("), QStringLiteral(")"));
}

QString odbcLiteral(const QString &text)
{
    return literalWithCharFunctions(text, QStringLiteral("+"), QStringLiteral("{fn CHAR("),
                                    QStringLiteral(")}"));
}

bool sqlLiteral(const QVariant &value, QVariant::Type type, QString &out, const FormatSettings &format,
                bool forSql, bool roundReals)
{
    // A null value of any type gives the keyword null (forSql) or the empty text.
    if (value.isNull()) {
        out = forSql ? QStringLiteral("null") : QString();
        return true;
    }
    bool ok = false;
    switch (type) {
    case QVariant::Bool:
        out = value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        return true;
    case QVariant::Int:
    case QVariant::UInt: {
        qlonglong n = 0;
        if (!integerValue(value, roundReals, false, &n))
            return false;
        // UInt goes through int to quint32, so n = -1 prints as 4294967295.
        out = type == QVariant::Int ? number(int(n)) : unsignedNumber(quint32(int(n)));
        return true;
    }
    case QVariant::LongLong:
    case QVariant::ULongLong: {
        qlonglong n = 0;
        if (!integerValue(value, roundReals, true, &n))
            return false;
        // ULongLong goes through quint64, so n = -1 prints as 18446744073709551615.
        out = type == QVariant::LongLong ? number(n) : unsignedNumber(quint64(n));
        return true;
    }
    case QVariant::Double: {
        const double d = toDouble(value, &ok);
        if (!ok)
            return false;
        out = floatText(format, d, 8);
        return true;
    }
    case QVariant::Date: {
        const QDate d = value.toDate();
        if (!d.isValid())
            return false;
        out = forSql ? QLatin1Char('#') + monthDayYear(d) + QLatin1Char('#')
                     : format.locale->toString(d, format.shortDateFormat);
        return true;
    }
    case QVariant::Time: {
        const QTime t = value.toTime();
        if (!t.isValid())
            return false;
        // A lone time is written on 12/30/1899, day zero of the day-number scale, so only the
        // fraction of a day carries information.
        out = forSql ? QStringLiteral("#12/30/1899 ") + clock(t) + QLatin1Char('#')
                     : format.locale->toString(t, format.shortTimeFormat);
        return true;
    }
    case QVariant::DateTime: {
        const QDateTime dt = value.toDateTime();
        if (!dt.isValid())
            return false;
        if (!forSql) {
            out = dateTimeText(format, dt);
            return true;
        }
        const QTime t = dt.time();
        QString s = QLatin1Char('#') + monthDayYear(dt.date());
        // At exactly midnight the clock part is left out, so such a DateTime gives the same
        // literal as the Date case.
        if (t.hour() > 0 || t.minute() > 0 || t.second() > 0)
            s += QLatin1Char(' ') + clock(t);
        out = s + QLatin1Char('#');
        return true;
    }
    default:
        // Any other type, String included, becomes a single-quoted literal with inner quotes
        // doubled; the display form is toString unchanged.
        out = forSql ? quoted(value.toString(), QLatin1Char('\'')) : value.toString();
        return true;
    }
}

QString nullableCondition(const QString &column, const QVariant &value, bool unknownAsNull)
{
    if (unknownAsNull && (value.isNull() || value.toString() == QLatin1String("??")))
        return QLatin1Char('(') + column + QStringLiteral(" is null or ") + column
               + QStringLiteral("='?\?')");
    if (value.isNull())
        return column + QStringLiteral(" is null");
    // A non-null value of any type is compared as text: its toString in single quotes.
    return column + QLatin1Char('=') + quoted(value.toString(), QLatin1Char('\''));
}

bool copytablestruc(QSqlQuery &query, QString &columns, int dialect)
{
    columns.clear();
    const QSqlRecord record = query.record();
    const int last = record.count() - 1;
    // Only dialects 0 and 1 are handled; any other leaves columns empty and returns true.
    if (dialect != 0 && dialect != 1)
        return true;
    for (int i = 0; i <= last; ++i) {
        const QSqlField field = record.field(i);
        columns += field.name() + QLatin1Char(' ');
        // An auto-value field takes the dialect's auto-numbering definition whatever its type.
        if (field.isAutoValue()) {
            columns += dialect == 0 ? QStringLiteral("counter")
                                    : QStringLiteral("integer primary key not null unique");
        } else {
            switch (field.type()) {
            case QVariant::Bool:
            case QVariant::Int:
            case QVariant::UInt:
            case QVariant::LongLong:
            case QVariant::ULongLong:
                columns += QStringLiteral("integer");
                break;
            case QVariant::Double:
                columns += QStringLiteral("float");
                break;
            case QVariant::String:
                // The declared length is field.length(), written with the locale digits of number.
                columns += QStringLiteral("varchar(") + number(field.length()) + QLatin1Char(')');
                break;
            case QVariant::ByteArray:
                columns += dialect == 0 ? QStringLiteral("memo") : QStringLiteral("blob");
                break;
            case QVariant::Date:
                columns += QStringLiteral("date");
                break;
            case QVariant::Time:
                columns += dialect == 0 ? QStringLiteral("date") : QStringLiteral("time");
                break;
            case QVariant::DateTime:
                columns += dialect == 0 ? QStringLiteral("date") : QStringLiteral("datetime");
                break;
            default:
                // columns keeps the definitions built so far; the message uses type 1 and buttons
                // 1024, as the other unsupported-type messages do.
                messageHook(defaultMessageParent,
                            QString::fromUtf8("copytablestruc: операция прервана.\nТип данных \"")
                                + QString::fromLatin1(field.value().typeName())
                                + QString::fromUtf8("\" в таблице не поддерживается!"),
                            1, 1024);
                return false;
            }
        }
        // A comma follows every definition except the last, so the list has no trailing separator.
        if (i < last)
            columns += QLatin1Char(',');
    }
    return true;
}

bool fieldToBool(const QSqlField &field)
{
    // A null field is false whatever value it holds.
    return field.isNull() ? false : field.value().toBool();
}

QString fieldTypeName(const QSqlField *field, const QVariant::Type &type)
{
    const char *name = QVariant::typeToName(field ? field->type() : type);
    return name ? QString::fromLatin1(name) : QStringLiteral("???");
}
