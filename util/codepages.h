#pragma once
// Russian text in the code pages IBM 866 and windows-1251: conversion through Qt's codecs
// and by byte arithmetic, code-page guessing, the Russian and Latin keyboard layouts,
// look-alike letters and the successor of a printable-ASCII string.

#include <QByteArray>
#include <QChar>
#include <QString>

class QIODevice;

// Through the codecs "IBM 866" and "windows-1251".
QByteArray toCp866(const QString &text);
QString fromCp866(const QByteArray &bytes);
char charToCp866(const QChar &c);
QChar cp866ToChar(char byte);
QByteArray toCp1251(const QString &text);
QString fromCp1251(const QByteArray &bytes);
char charToCp1251(const QChar &c);
QChar cp1251ToChar(char byte);
// Reads a zero-terminated windows-1251 text of at most maxLength characters (negative: no
// limit); false when the device ends or fails before the terminator or the limit.
bool readZeroTerminated(QIODevice *device, QString &text, int maxLength);

// Letters only, in place, by byte arithmetic.
void cp866ToCp1251(QByteArray &bytes);
void cp866ToCp1251Byte(char &byte);
void cp1251ToCp866(QByteArray &bytes);
void cp1251ToCp866Byte(char &byte);

// True when more bytes than threshold fall into the code page's indicator set.
bool detectCp866(const QByteArray &in, QByteArray &out, bool convert, int threshold);
bool detectCp866InPlace(QByteArray &bytes, bool convert, int threshold);
bool detectCp1251(const QByteArray &in, QByteArray &out, bool convert, int threshold);
bool detectCp1251InPlace(QByteArray &bytes, bool convert, int threshold);

// Keyboard layouts (Russian ЙЦУКЕН against US QWERTY), look-alikes, printable successor.
char cyrillicKeyToLatin(char letter);
char latinKeyToCyrillic(char key, bool withPunctuation);
QString layoutToLatin(const QString &text, bool upperFirst);
QString toLatinLookalikes(const QString &text);
QString toCyrillicLookalikes(const QString &text);
QString nextPrintable(const QString &text);
