#include "cellvalue.h"

#include "formatsettings.h"
#include "messages.h"
#include "numbers.h"

#include <QLocale>
#include <QStandardItem>
#include <QStandardItemModel>

namespace {

QString kindReal()
{
    return QString::fromUtf8("вещественное число");
}

QString kindRoundedReal()
{
    return QString::fromUtf8("вещественное число, округлённое до целого");
}

QString kindDateTime()
{
    return QString::fromUtf8("дата/время в формате \"день.месяц.год час:минута:секунда\"");
}

QString kindDate()
{
    return QString::fromUtf8("дата в формате \"день.месяц.год\"");
}

QString kindTime()
{
    return QString::fromUtf8("время в формате \"час:минута:секунда\"");
}

bool isIntegerType(QVariant::Type type)
{
    return type == QVariant::Int || type == QVariant::UInt || type == QVariant::LongLong
           || type == QVariant::ULongLong;
}

// Integer text as the default locale reads it, else as the C locale reads it; group
// separators are refused by both.
bool textToInteger(const QString &text, QVariant::Type type, QVariant &value)
{
    QLocale locales[2] = {QLocale(), QLocale::c()};
    for (QLocale &locale : locales) {
        locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
        bool ok = false;
        switch (type) {
        case QVariant::Int: {
            const int x = locale.toInt(text, &ok);
            if (ok)
                value = QVariant(x);
            break;
        }
        case QVariant::UInt: {
            const uint x = locale.toUInt(text, &ok);
            if (ok)
                value = QVariant(x);
            break;
        }
        case QVariant::LongLong: {
            const qlonglong x = locale.toLongLong(text, &ok);
            if (ok)
                value = QVariant(x);
            break;
        }
        default: {
            const qulonglong x = locale.toULongLong(text, &ok);
            if (ok)
                value = QVariant(x);
            break;
        }
        }
        if (ok)
            return true;
    }
    value = QVariant(type);
    return false;
}

// A real as a value of an integer type, rounded as QVariant rounds it (half up); false when the
// rounded value lies outside the type's range. The bounds are reals: every real from `lowest` up
// to below `beyond` rounds into the range. QVariant rounds through a signed 64-bit integer, so an
// unsigned 64-bit value is taken only below 2^63 (reals are read with a signed 64-bit whole part
// anyway).
bool roundedInteger(double x, QVariant::Type type, QVariant &value)
{
    double lowest = -0.5;
    double beyond = 9223372036854775808.0;
    if (type == QVariant::Int) {
        lowest = -2147483648.5;
        beyond = 2147483647.5;
    } else if (type == QVariant::UInt) {
        beyond = 4294967295.5;
    } else if (type == QVariant::LongLong) {
        lowest = -9223372036854775808.0;
    }
    if (!(x >= lowest && x < beyond)) // NaN is refused too
        return false;
    value = QVariant(x);
    return value.convert(int(type));
}

// The text is a number by the default or the C locale's reading.
bool readsAsNumber(const QString &text)
{
    for (const QLocale &locale : {QLocale(), QLocale::c()}) {
        bool ok = false;
        locale.toDouble(text, &ok);
        if (ok)
            return true;
    }
    return false;
}

bool sameText(const QString &a, const QString &b, bool caseSensitive)
{
    return QString::compare(a, b, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

} // namespace

// A text read as a value: taken when the reading succeeded, else the warning (when asked
// for) and value left as it was.
static bool takeOrWarn(bool ok, const QVariant &read, QVariant &value, const QString &text, bool showMessage,
                       const QString &kindText)
{
    if (ok) {
        value = read;
        return true;
    }
    if (showMessage)
        cellValueMessage(text, kindText);
    return false;
}

void cellValueMessage(const QString &text, const QString &kindText)
{
    const QString message = QString::fromUtf8("Введённое значение (\"") + text
                            + QString::fromUtf8("\") не подходит\nдля ячейки этого типа (") + kindText
                            + QString::fromUtf8(")!\nИзменение не будет записано в базу данных.");
    messageHook(defaultMessageParent, message, 2, 1024);
}

bool textToVariant(const QString &text, QVariant::Type type, QVariant &value, const FormatSettings &format,
                   bool showMessage, bool roundReals)
{
    if (text.isEmpty()) {
        value = QVariant(QVariant::Int);
        return true;
    }
    switch (type) {
    case QVariant::Double: {
        double x = 0;
        const bool ok = parseLocaleFloat(text, &x);
        return takeOrWarn(ok, QVariant(x), value, text, showMessage, kindReal());
    }
    case QVariant::DateTime: {
        const QDateTime x = format.locale->toDateTime(text, format.shortDateFormat + QLatin1Char(' ')
                                                                + format.shortTimeFormat);
        return takeOrWarn(x.isValid(), QVariant(x), value, text, showMessage, kindDateTime());
    }
    case QVariant::Date: {
        const QDate x = format.locale->toDate(text, format.shortDateFormat);
        return takeOrWarn(x.isValid(), QVariant(x), value, text, showMessage, kindDate());
    }
    case QVariant::Time: {
        const QTime x = format.locale->toTime(text, format.shortTimeFormat);
        return takeOrWarn(x.isValid(), QVariant(x), value, text, showMessage, kindTime());
    }
    default:
        break;
    }

    bool converted;
    if (isIntegerType(type)) {
        converted = textToInteger(text, type, value);
    } else {
        value = QVariant(text);
        converted = value.convert(int(type));
    }
    if (converted || !isIntegerType(type))
        return true;

    // A real for an integer column: rounded when allowed and inside the type's range, else
    // refused (a text that is no number at all stays a null value unless reals are allowed).
    // A number the library's real reading does not take (".4", "07e77", digits past every
    // range) is still a number, never a null value reported as success.
    double x = 0;
    const bool isReal = parseLocaleFloat(text, &x);
    if (!isReal && !roundReals && !readsAsNumber(text))
        return true;
    if (isReal && roundReals && roundedInteger(x, type, value))
        return true;
    value = QVariant(type);
    if (showMessage)
        cellValueMessage(text, kindRoundedReal());
    return false;
}

bool checkNumberText(const QString &text, int *integer, double *real)
{
    if (!integer && !real)
        return isLocaleFloat(text);
    bool ok = true;
    if (integer)
        ok = parseLocaleInt(text, integer) && ok;
    if (real)
        ok = parseLocaleFloat(text, real) && ok;
    return ok;
}

int rowOfModelData(QStandardItemModel *model, const QString &text, int role, bool caseSensitive, int notFound)
{
    const int rows = model->rowCount();
    for (int row = 0; row < rows; ++row) {
        const QStandardItem *item = model->item(row, 0);
        if (item && sameText(item->data(role).toString(), text, caseSensitive))
            return row;
    }
    return notFound;
}

QModelIndex indexOfModelData(QStandardItemModel *model, const QString &text, int role, bool caseSensitive,
                             const QModelIndex &notFound)
{
    const int row = rowOfModelData(model, text, role, caseSensitive, -1);
    if (row < 0)
        return notFound;
    return model->indexFromItem(model->item(row, 0));
}

int indexOfText(const QStringList &list, const QString &text, bool caseSensitive, int notFound)
{
    for (int i = 0; i < list.size(); ++i) {
        if (sameText(list.at(i), text, caseSensitive))
            return i;
    }
    return notFound;
}

int rowOfUserValue(QStandardItemModel *model, int value, int notFound)
{
    const int rows = model->rowCount();
    for (int row = 0; row < rows; ++row) {
        const QStandardItem *item = model->item(row, 0);
        if (!item)
            return notFound;
        bool ok = false;
        const int x = item->data(Qt::UserRole).toInt(&ok);
        if (!ok)
            return notFound;
        if (x == value)
            return row;
    }
    return notFound;
}
