// The cell-value check on any text: the first byte chooses the column type, the second the
// format record and whether reals are rounded for the integer types. A reported success for a
// number must be a value of the column's type that stands for the number the text reads as
// (rounded, when the text is a real): never a value wrapped into the type's range, never null.
#include "fuzzing.h"

#include "cellvalue.h"
#include "formatsettings.h"
#include "numbers.h"

#include <QLocale>

#include <cmath>

namespace {

const QVariant::Type types[] = {QVariant::Int,      QVariant::UInt,   QVariant::LongLong, QVariant::ULongLong,
                                QVariant::Double,   QVariant::String, QVariant::Date,     QVariant::Time,
                                QVariant::DateTime, QVariant::Bool,   QVariant::ByteArray};

bool isInteger(QVariant::Type type)
{
    return type == QVariant::Int || type == QVariant::UInt || type == QVariant::LongLong
           || type == QVariant::ULongLong;
}

// The value as a double, exactly as far as a double can hold it.
double asDouble(const QVariant &value)
{
    switch (value.type()) {
    case QVariant::Int:
        return value.toInt();
    case QVariant::UInt:
        return value.toUInt();
    case QVariant::LongLong:
        return double(value.toLongLong());
    default:
        return double(value.toULongLong());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const QVariant::Type type = types[input.number(int(sizeof types / sizeof types[0]))];
    const uint8_t flags = input.byte();
    const bool roundReals = flags & 1;
    const FormatSettings &format = flags & 2 ? fixedFormat : localeFormat;
    const QString text = QString::fromUtf8(input.rest());

    QVariant value(QStringLiteral("untouched"));
    const bool ok = textToVariant(text, type, value, format, true, roundReals);
    if (!ok || text.isEmpty())
        return 0;

    const QString what = QStringLiteral("\"%1\" as %2%3 gave %4 (%5)")
                             .arg(text, QLatin1String(QVariant::typeToName(int(type))),
                                  roundReals ? QStringLiteral(" with rounding") : QString(), value.toString(),
                                  QLatin1String(value.typeName()));
    switch (type) {
    case QVariant::Date:
        FUZZ_EXPECT(value.toDate().isValid(), what);
        return 0;
    case QVariant::Time:
        FUZZ_EXPECT(value.toTime().isValid(), what);
        return 0;
    case QVariant::DateTime:
        FUZZ_EXPECT(value.toDateTime().isValid(), what);
        return 0;
    default:
        break;
    }
    if (!isInteger(type))
        return 0;

    // What the text reads as: by the library's real reading, or as a decimal number by the
    // default or the C locale. The value must be one of them, rounded.
    double readings[3];
    int n = 0;
    if (parseLocaleFloat(text, &readings[n]))
        ++n;
    for (const QLocale &locale : {QLocale(), QLocale::c()}) {
        bool read = false;
        readings[n] = locale.toDouble(text, &read);
        if (read && std::isfinite(readings[n]))
            ++n;
    }
    if (n == 0)
        return 0; // not a number at all: a text the column stores as it can
    FUZZ_EXPECT(!value.isNull() && value.type() == type, what);
    const double v = asDouble(value);
    bool near = false;
    for (int i = 0; i < n && !near; ++i)
        near = std::fabs(v - readings[i]) <= 1.0 + std::fabs(readings[i]) * 1e-12;
    FUZZ_EXPECT(near, what);
    return 0;
}
