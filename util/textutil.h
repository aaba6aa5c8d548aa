#pragma once
// Text helpers: tokenizer, field splitters, character-set searches, padding, joining,
// control-character escapes, case conversion outside quotes and short-string records.

#include <QChar>
#include <QString>
#include <QStringList>
#include <QVector>

class QTextCodec;

// Tokenizer. Reads one token of text starting at pos; pos receives the position after the
// delimiter run that ends the token, or -1 at the end of the text or when the token fails
// (an unclosed quote, or a pending closing quote followed by a different quote character).
QString nextToken(const QString &text, int length, int &pos, const QString &delimiters, const QString &quotes,
                  QString *delimiterRun);
// As nextToken; also counts the run characters equal to counted and collects the distinct
// run characters in order of first appearance.
QString nextTokenCounted(const QString &text, int length, int &pos, const QString &delimiters,
                         const QString &quotes, const QChar &counted, int *count, QString *runChars);

void splitFields(const QString &text, const QString &delimiters, const QString &quotes, QStringList &fields,
                 bool clearFirst);
void splitFieldsToVector(const QString &text, const QString &delimiters, const QString &quotes,
                         QVector<QString> &fields, bool clearFirst);
void splitTokensAndRuns(const QString &text, const QString &delimiters, const QString &quotes,
                        QVector<QString> &tokens, QVector<QString> &runs);
void parseNameValues(const QString &text, QVector<QString> &pairs, bool upperCase);

// Searches; each returns an index into text or -1.
int firstOfAny(const QString &chars, const QString &text, QChar *found);
int indexOfAny(const QString &chars, const QString &text, int from);
int indexNotOfAny(const QString &chars, const QString &text, int from);
int lastIndexOfAny(const QString &chars, const QString &text, int from);
int lastIndexNotOfAny(const QString &chars, const QString &text, int from);
int indexNotChar(const QChar &c, const QString &text, int from);
int findInList(const QStringList *list, const QString &part, int position);

// Padding, joining, quoting and small helpers.
QString padText(const QString &text, const QChar &fill, int width, bool fillFirst);
QString doubleChar(QString text, QChar c);
QString doubleChars(QString text, const QString &chars);
QString joinWithSpace(const QString &first, const QString &second);
QString joinList(const QStringList &list, const QString &separator, bool trailing);
QString joinQuoted(const QStringList &list, const QString &separator, QChar quote, bool trailing);
QString withKPrefix(const QString &text);
QString nbspIfEmpty(const QString &text);
QString emptyIf(bool condition, const QString &text);
QString choose(bool condition, const QString &whenTrue, const QString &whenFalse);
QChar charAt(const QString &text, int index);
QChar charFromEnd(const QString &text, int index);
void overwriteAt(QString &text, const QString &piece, int pos);
void replaceAt(QString &text, const QString &piece, int pos, int len);
QString dropControls(const QString &text);
QString trimControlsRight(const QString &text);
// Control characters as "@#$" + decimal code + "$#@", and back; the code has C digits
// whatever the locale.
QString escapeControls(const QString &text);
QString unescapeControls(const QString &text);
QString upperOutsideQuotes(QString text, const QString &quotes);
QString lowerOutsideQuotes(QString text, const QString &quotes);
int insertSorted(QStringList &list, const QString &text);
bool lookupPair(const QVector<QString> &pairs, const QString &key, QString &value);
int findWordInTexts(const QVector<QString> &texts, const QVector<QString> &words, int *textIndex);

// Short-string record: 256 bytes, a count byte and up to 255 bytes of single-byte text.
QString readShortString(const char *record, QTextCodec *codec);
void writeShortString(const QString &text, char *record, QTextCodec *codec);
