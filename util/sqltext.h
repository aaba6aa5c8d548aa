#pragma once
// Turning values into SQL text: quoted literals, literals for dialects whose string literals
// cannot hold double quotes or backticks, literals of any variant value, a column condition that
// treats a missing value as null, and the column list of a query's result for two dialects.

#include <QChar>
#include <QString>
#include <QVariant>

class FormatSettings;
class QSqlField;
class QSqlQuery;

// quote + text with every quote character doubled + quote.
QString quoted(QString text, QChar quote);

// A string-literal expression for the text in which double quotes and backticks are produced
// by character functions: 'ab'||chr(34)||'cd' (Oracle), 'ab'+{fn CHAR(34)}+'cd' (ODBC).
QString oracleLiteral(const QString &text);
QString odbcLiteral(const QString &text);

// value written as a literal of a column of type `type` (forSql) or as display text; false,
// with out unchanged, when the value cannot be written as that type. Dates and times are
// literals between number signs, month/day/year: #1/5/2012 00:00:01#.
bool sqlLiteral(const QVariant &value, QVariant::Type type, QString &out, const FormatSettings &format,
                bool forSql, bool roundReals);

// column compared with value: "column is null" for null, column='text' otherwise; with
// unknownAsNull a null value and the text "??" both give (column is null or column='??').
QString nullableCondition(const QString &column, const QVariant &value, bool unknownAsNull);

// The column list ("id counter,name varchar(20),born date") of the query's record in dialect 0
// or 1; another dialect gives an empty list. An unsupported column type is reported through
// messageHook and gives false, with the list written so far.
bool copytablestruc(QSqlQuery &query, QString &columns, int dialect);

// false for a null field, else its value as bool.
bool fieldToBool(const QSqlField &field);

// The type name of the field (of `type` when field is null); "???" for the invalid type.
QString fieldTypeName(const QSqlField *field, const QVariant::Type &type);
