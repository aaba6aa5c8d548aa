/*
 * Reads the value of a tagged editor into a QVariant, turning an empty text or the zero date-time
 * into a typed null, and finds a combo box entry by its item data. Every value reader first checks
 * the tag through isTagged and leaves value unchanged when that check fails.
 */
#include "celleditors.h"

#include "librarystatics.h"
#include "numbers.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>

namespace {

// A missing or non-numeric tag property converts to 0, which counts as untagged.
bool isTagged(const QObject *editor)
{
    return editor && editor->property("tag").toInt() >= 1;
}

bool isZeroDateTime(const QDate &date, const QTime &time)
{
    return date == zeroDate && time.hour() == 0 && time.minute() == 0 && time.second() == 0
           && time.msec() > -100 && time.msec() < 100;
}

} // namespace

bool lineEditValue(QLineEdit *edit, QVariant &value)
{
    if (!isTagged(edit))
        return false;
    const QString text = edit->text();
    value = text.isEmpty() ? QVariant(QVariant::String) : QVariant(text);
    return true;
}

// An empty text gives a null Int even for a real-number edit. A text that fails to parse leaves
// value as it was, yet the call still returns true.
bool numberEditValue(QLineEdit *edit, QVariant &value, bool integer)
{
    if (!isTagged(edit))
        return false;
    const QString text = edit->text();
    if (text.isEmpty()) {
        value = QVariant(QVariant::Int);
        return true;
    }
    if (integer) {
        int x = 0;
        if (parseLocaleInt(text, &x))
            value = QVariant(x);
    } else {
        double x = 0;
        if (parseLocaleFloat(text, &x))
            value = QVariant(x);
    }
    return true;
}

bool dateTimeEditValue(QDateTimeEdit *edit, QVariant &value)
{
    if (!isTagged(edit))
        return false;
    const QDateTime x = edit->dateTime();
    value = isZeroDateTime(x.date(), x.time()) ? QVariant(QVariant::DateTime) : QVariant(x);
    return true;
}

// A tag on either editor is enough. The date of one and the time of the other are joined in local
// time.
bool dateAndTimeEditValue(QDateTimeEdit *dateEdit, QDateTimeEdit *timeEdit, QVariant &value)
{
    if (!isTagged(dateEdit) && !isTagged(timeEdit))
        return false;
    const QDate date = dateEdit->date();
    const QTime time = timeEdit->time();
    value = isZeroDateTime(date, time) ? QVariant(QVariant::DateTime)
                                       : QVariant(QDateTime(date, time, Qt::LocalTime));
    return true;
}

// Compares each item's data for role, converted to a string, and returns the first match.
int indexOfComboData(QComboBox *box, const QString &text, int role, bool caseSensitive, int notFound)
{
    const int count = box->count();
    for (int i = 0; i < count; ++i) {
        if (QString::compare(box->itemData(i, role).toString(), text,
                             caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive)
            == 0)
            return i;
    }
    return notFound;
}
