#pragma once
// Carrying a value between the places where a user types or picks it (table cells, tagged
// editors, combo boxes, item models, text lists) and the QVariant written to a database column.
//
// Null conventions: an empty text is a null Int value (cells, number editors) or a null String
// value (text editors); the zero date-time 30.12.1899 00:00:00 (milliseconds below 100 ignored)
// is a null DateTime value. Editors take part only while their dynamic property "tag" reads as
// an integer of 1 or more.

#include <QModelIndex>
#include <QString>
#include <QStringList>
#include <QVariant>

class FormatSettings;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QStandardItemModel;

// Tells the user, through messageHook, that text does not fit a cell of the kind described.
void cellValueMessage(const QString &text, const QString &kindText);

// A cell's text as a value of the column's type. Reals are read with either ',' or '.' as
// decimal point; dates and times with format's locale and its short formats; the integer types
// accept a rounded real when roundReals is set. False (with the warning when showMessage is set)
// when the text does not fit: for the integer types also a value outside the type's range
// (never wrapped) and a real while roundReals is clear.
bool textToVariant(const QString &text, QVariant::Type type, QVariant &value, const FormatSettings &format,
                   bool showMessage, bool roundReals);

// Values of tagged editors; false, with value untouched, for an editor without a tag.
bool lineEditValue(QLineEdit *edit, QVariant &value);
bool numberEditValue(QLineEdit *edit, QVariant &value, bool integer);
bool dateTimeEditValue(QDateTimeEdit *edit, QVariant &value);
bool dateAndTimeEditValue(QDateTimeEdit *dateEdit, QDateTimeEdit *timeEdit, QVariant &value);

// True when every requested reading of text succeeds (integer and/or real, each filled when
// given); with neither requested, whether the text is a real number.
bool checkNumberText(const QString &text, int *integer, double *real);

// First entry whose text equals text (ignoring case unless caseSensitive), else notFound.
int indexOfComboData(QComboBox *box, const QString &text, int role, bool caseSensitive, int notFound);
int rowOfModelData(QStandardItemModel *model, const QString &text, int role, bool caseSensitive,
                   int notFound);
QModelIndex indexOfModelData(QStandardItemModel *model, const QString &text, int role, bool caseSensitive,
                             const QModelIndex &notFound);
int indexOfText(const QStringList &list, const QString &text, bool caseSensitive, int notFound);

// First row whose column-0 user data is the integer value; the search ends with notFound at the
// first row whose user data is not an integer.
int rowOfUserValue(QStandardItemModel *model, int value, int notFound);
