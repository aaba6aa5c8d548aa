// The reading side of the CSV import on any file: the bytes are read as the import reads its
// file (windows-1251 unless a byte-order mark says otherwise, line by line), the first line as
// column names, every later line split into fields and each field converted for its column.
// The column types, which the import takes from the table, come from the input's first bytes.
// A field that fails must say why; one that is taken must be a value of its column's type.
#include "fuzzing.h"

#include "csvimport.h"

#include <QBuffer>
#include <QDateTime>
#include <QTextCodec>
#include <QTextStream>
#include <QVector>

namespace {

const QVariant::Type types[] = {QVariant::Int,    QVariant::UInt,     QVariant::LongLong, QVariant::ULongLong,
                                QVariant::Double, QVariant::Date,     QVariant::Time,     QVariant::DateTime,
                                QVariant::String, QVariant::ByteArray};

bool isNumber(QVariant::Type type)
{
    return type == QVariant::Int || type == QVariant::UInt || type == QVariant::LongLong
           || type == QVariant::ULongLong || type == QVariant::Double;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    QVector<QVariant::Type> columnTypes;
    for (int n = 1 + input.number(8); n > 0; --n)
        columnTypes << types[input.number(int(sizeof types / sizeof types[0]))];
    QByteArray file = input.rest();

    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly | QIODevice::Text);
    QTextStream in(&buffer);
    in.setCodec(QTextCodec::codecForName("windows-1251"));
    const QStringList names = in.atEnd() ? QStringList() : csvLineFields(in.readLine());
    for (const QString &name : names)
        csvNameRefusal(name);
    const int n = names.size();

    while (!in.atEnd()) {
        const QString line = in.readLine();
        const QStringList fields = csvLineFields(line);
        if (fields.size() != n)
            break; // the import ends here with its message
        for (int i = 0; i < n; ++i) {
            const QVariant::Type type = columnTypes.at(i % columnTypes.size());
            const QString &field = fields.at(i);
            QVariant value(QStringLiteral("untouched"));
            QString error;
            const bool ok = csvFieldValue(field, type, value, error);
            const QString what = QStringLiteral("\"%1\" as %2: %3")
                                     .arg(field, QLatin1String(QVariant::typeToName(int(type))), error);
            if (!ok) {
                FUZZ_EXPECT(!error.isEmpty() && error.endsWith(QLatin1Char('"') + field + QLatin1Char('"')),
                            what);
                continue;
            }
            FUZZ_EXPECT(error.isEmpty(), what);
            if (field.isEmpty()) {
                FUZZ_EXPECT(value.isNull() && value.type() == type, what);
                continue;
            }
            if (isNumber(type))
                FUZZ_EXPECT(!value.isNull() && value.canConvert(int(type)), what);
            else if (type == QVariant::Date)
                FUZZ_EXPECT(value.toDate().isValid(), what);
            else if (type == QVariant::Time)
                FUZZ_EXPECT(value.toTime().isValid(), what);
            else if (type == QVariant::DateTime)
                FUZZ_EXPECT(value.toDateTime().isValid(), what);
            else
                FUZZ_EXPECT(value.toString() == field, what);
        }
    }
    return 0;
}
