#pragma once
// The editors' part of carrying a value to a database column: the values of tagged line and
// date-time editors, and the look-up of a combo box's entry. An editor takes part only while its
// dynamic property "tag" reads as an integer of 1 or more; an empty text is a null String value
// (text editors) or a null Int value (number editors), and the zero date-time 30.12.1899 00:00:00
// (milliseconds below 100 ignored) is a null DateTime value, as in cellvalue.h.

#include <QString>
#include <QVariant>

class QComboBox;
class QDateTimeEdit;
class QLineEdit;

// Values of tagged editors; false, with value untouched, for an editor without a tag.
bool lineEditValue(QLineEdit *edit, QVariant &value);
bool numberEditValue(QLineEdit *edit, QVariant &value, bool integer);
bool dateTimeEditValue(QDateTimeEdit *edit, QVariant &value);
bool dateAndTimeEditValue(QDateTimeEdit *dateEdit, QDateTimeEdit *timeEdit, QVariant &value);

// First entry whose text equals text (ignoring case unless caseSensitive), else notFound.
int indexOfComboData(QComboBox *box, const QString &text, int role, bool caseSensitive, int notFound);
