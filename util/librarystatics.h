#pragma once
// Constant data of the library shared by several of its units.

#include <QDate>
#include <QDateTime>
#include <QString>

// Day 0 of the day numbers: 30.12.1899, and its midnight in local time.
extern const QDate zeroDate;
extern const QDateTime zeroDateTime;

// Character codes of the double quote and the backtick, as decimal text ("34", "96").
extern const QString specialCharCodes[2];

// The angle-bracket entities without their ';' and the characters they stand for, index-aligned.
extern const QString angleEntities[2];
extern const QString angleBrackets[2];
