/*
 * Defines the shared constants declared in the header; the two angle arrays must stay
 * index-aligned with each other.
 */
#include "librarystatics.h"

const QDate zeroDate(1899, 12, 30);
const QDateTime zeroDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::LocalTime);

const QString specialCharCodes[2] = {QStringLiteral("34"), QStringLiteral("96")};
const QString angleEntities[2] = {QStringLiteral("&lt"), QStringLiteral("&gt")};
const QString angleBrackets[2] = {QStringLiteral("<"), QStringLiteral(">")};
