#pragma once
// Carrying a value between the places where a user types or picks it (table cells, item models,
// text lists) and the QVariant written to a database column; the tagged editors and combo boxes
// have their part among the widget helpers (util/widgets, celleditors.h).
//
// Null convention: an empty cell text is a null Int value.

#include <QModelIndex>
#include <QString>
#include <QStringList>
#include <QVariant>

class FormatSettings;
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

// True when every requested reading of text succeeds (integer and/or real, each filled when
// given); with neither requested, whether the text is a real number.
bool checkNumberText(const QString &text, int *integer, double *real);

// First entry whose text equals text (ignoring case unless caseSensitive), else notFound; the
// same look-up over a combo box's entries is indexOfComboData (celleditors.h).
int rowOfModelData(QStandardItemModel *model, const QString &text, int role, bool caseSensitive,
                   int notFound);
QModelIndex indexOfModelData(QStandardItemModel *model, const QString &text, int role, bool caseSensitive,
                             const QModelIndex &notFound);
int indexOfText(const QStringList &list, const QString &text, bool caseSensitive, int notFound);

// First row whose column-0 user data is the integer value; the search ends with notFound at the
// first row whose user data is not an integer.
int rowOfUserValue(QStandardItemModel *model, int value, int notFound);
