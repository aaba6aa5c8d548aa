/*
 * Text helpers built around one quote-aware tokenizer. readToken reads a token and the delimiter
 * run after it, and nextToken and nextTokenCounted expose it. splitInto, splitTokensAndRuns and
 * parseNameValues call nextToken repeatedly, each call continuing from the position the previous
 * one left and stopping once that position is -1. Case conversion outside quotes walks the text
 * with indexOfAny, which shares scanForward with the other character-set searches. The remaining
 * helpers stand alone, apart from two pairs that must agree with each other: escapeControls with
 * unescapeControls, and writeShortString with readShortString, whose 256-byte record is a count
 * byte followed by the encoded bytes.
 */
#include "textutil.h"

#include <QByteArray>
#include <QTextCodec>

#include <algorithm>

namespace {

// One tokenizer for both public forms; the counting outputs are null for nextToken.
QString readToken(const QString &text, int length, int &pos, const QString &delimiters, const QString &quotes,
                  QString *delimiterRun, const QChar *counted, int *count, QString *runChars)
{
    QString token;
    if (delimiterRun)
        delimiterRun->clear();
    if (count)
        *count = 0;
    if (runChars)
        runChars->clear();
    // Clamping to the text's size lets callers pass a larger length. A pos outside [0, length)
    // ends the walk at once with pos -1 and a null token, which is how an empty text yields no
    // token.
    length = std::min(length, text.size());
    if (pos < 0 || pos >= length) {
        pos = -1;
        return QString();
    }

    // opening is the character that opened the quote. pending marks a quote character met inside
    // the quote whose meaning, closing or doubling, waits for the next character. Quote characters
    // reach the token only when doubled.
    bool inQuote = false;
    QChar opening;
    bool pending = false;
    QChar closing;
    for (;;) {
        const QChar ch = text.at(pos);
        if (quotes.contains(ch)) {
            if (!inQuote) {
                inQuote = true;
                opening = ch;
            } else if (!pending) {
                pending = true;
                closing = ch;
            } else if (ch == closing) {
                token += ch; // a doubled quote character stands for itself
                pending = false;
            } else {
                // A pending quote followed by a different quote character is neither a close nor a
                // doubling, so the whole token fails with pos -1.
                pos = -1;
                return QString();
            }
        } else {
            // A non-quote character settles a pending quote. If the pending character matches the
            // opening one, the quote ends here; otherwise the pending character is dropped and the
            // quote goes on. Example with quote ' and delimiter ',': 'b,c',d reads b,c as the
            // token, because the first comma lies inside the quote.
            if (pending) {
                if (closing == opening)
                    inQuote = false;
                pending = false;
            }
            if (!inQuote && delimiters.contains(ch))
                break;
            token += ch;
        }
        ++pos;
        // At the end of the text a quote that is still open fails the token. One whose matching
        // closing character was the last character counts as closed, so 'ab' at the end yields ab.
        if (pos >= length) {
            pos = -1;
            if (inQuote && !(pending && closing == opening))
                return QString();
            return token;
        }
    }

    // The delimiter run after the token.
    while (pos < length && delimiters.contains(text.at(pos))) {
        // The whole run of delimiters is consumed, so pos lands on the next token's first
        // character. Each delimiter of the run is recorded, counted when it equals counted, and
        // added to runChars once.
        const QChar ch = text.at(pos);
        if (delimiterRun)
            delimiterRun->append(ch);
        if (counted && count && ch == *counted)
            ++*count;
        if (runChars && !runChars->contains(ch))
            runChars->append(ch);
        ++pos;
    }
    // A run that reaches the end also gives -1, so a trailing delimiter still returns its token,
    // with pos -1 and the run filled.
    if (pos >= length)
        pos = -1;
    return token;
}

// Appends one field per token, plus an empty field for every delimiter beyond the first in a run.
// A run that ends the text adds one empty field per delimiter, since a field follows each of them.
// Example with ',': a,,b gives a, empty, b, and a, gives a and an empty field. An empty text adds
// nothing, and a failing token adds a null field and ends the split.
template <typename List>
void splitInto(const QString &text, const QString &delimiters, const QString &quotes, List &fields,
               bool clearFirst)
{
    if (clearFirst)
        fields.clear();
    if (text.isEmpty())
        return;
    int pos = 0;
    QString run;
    for (;;) {
        fields.append(nextToken(text, text.size(), pos, delimiters, quotes, &run));
        const int empties = pos != -1 ? run.size() - 1 : run.size();
        for (int i = 0; i < empties; ++i)
            fields.append(QString());
        if (pos == -1)
            return;
    }
}

// Text after the first '=' of token, or token itself when it has none.
QString afterFirstEquals(const QString &token)
{
    const int eq = token.indexOf(QLatin1Char('='));
    return eq < 0 ? token : token.mid(eq + 1);
}

// Walks the text once, by position: the pieces converted (and kept) are the same as when the
// head was cut off at every quote, which made the walk quadratic in the number of quotes.
template <bool Upper>
QString convertOutsideQuotes(const QString &text, const QString &quotes)
{
    // A piece is converted in place of a copy: it is copied only when its case changes.
    auto conv = [&text](int from, int length) {
        const QString piece = QString::fromRawData(text.constData() + from, length);
        return Upper ? piece.toUpper() : piece.toLower();
    };
    QString out;
    out.reserve(text.size());
    int start = 0;
    int a = indexOfAny(quotes, text, start);
    // a is an opening quote and b is the next quote character of any kind in quotes, not
    // necessarily the same one; text between them is copied unchanged. Example (upper, quote '):
    // ab'cd'ef gives AB'cd'EF, and in x'it''s'y only x, y and the empty piece between the doubled
    // quotes are converted.
    while (a != -1) {
        out += conv(start, a - start);
        out += text.at(a);
        start = a + 1;
        const int b = indexOfAny(quotes, text, start);
        if (b == -1) {
            out += text.midRef(start); // an unclosed quote keeps the rest as it is
            return out;
        }
        out += text.midRef(start, b - start);
        out += text.at(b);
        start = b + 1;
        a = indexOfAny(quotes, text, start);
    }
    out += conv(start, text.size() - start);
    return out;
}

// Only codes 0 to 31 count, so 127 and above stay as text in dropControls, trimControlsRight and
// escapeControls.
bool isControl(QChar c)
{
    return c.unicode() < 32;
}

// First index at or after from (last at or before from; a negative from counts from the end)
// whose character is in chars (inChars) or not in it (!inChars); -1 when there is none.
int scanForward(const QString &chars, const QString &text, int from, bool inChars)
{
    // Here a negative from simply starts the search at 0.
    for (int i = std::max(from, 0); i < text.size(); ++i)
        if (chars.contains(text.at(i)) == inChars)
            return i;
    return -1;
}

// Example with a text of size 5: from -1 becomes 4 and from 9 is clamped to 4, while from -7 is
// still negative after adding the size and finds nothing.
int scanBackward(const QString &chars, const QString &text, int from, bool inChars)
{
    if (from < 0)
        from += text.size();
    for (int i = std::min(from, text.size() - 1); i >= 0; --i)
        if (chars.contains(text.at(i)) == inChars)
            return i;
    return -1;
}

} // namespace

QString nextToken(const QString &text, int length, int &pos, const QString &delimiters, const QString &quotes,
                  QString *delimiterRun)
{
    return readToken(text, length, pos, delimiters, quotes, delimiterRun, nullptr, nullptr, nullptr);
}

// No delimiterRun is passed, so the run is reported only through count and runChars.
QString nextTokenCounted(const QString &text, int length, int &pos, const QString &delimiters,
                         const QString &quotes, const QChar &counted, int *count, QString *runChars)
{
    return readToken(text, length, pos, delimiters, quotes, nullptr, &counted, count, runChars);
}

void splitFields(const QString &text, const QString &delimiters, const QString &quotes, QStringList &fields,
                 bool clearFirst)
{
    splitInto(text, delimiters, quotes, fields, clearFirst);
}

void splitFieldsToVector(const QString &text, const QString &delimiters, const QString &quotes,
                         QVector<QString> &fields, bool clearFirst)
{
    splitInto(text, delimiters, quotes, fields, clearFirst);
}

// Pairs each token with the delimiter run that follows it. Only tokens is cleared first and runs
// is appended to as it stands, so the two line up only when runs starts empty.
void splitTokensAndRuns(const QString &text, const QString &delimiters, const QString &quotes,
                        QVector<QString> &tokens, QVector<QString> &runs)
{
    tokens.clear();
    int pos = 0;
    QString run;
    for (;;) {
        const QString token = nextToken(text, text.size(), pos, delimiters, quotes, &run);
        // The last token is kept only when non-empty, so an empty text, a failed token or an empty
        // last token adds nothing. A last token followed by trailing delimiters keeps them as its
        // run.
        if (pos == -1) {
            if (!token.isEmpty()) {
                tokens.append(token);
                runs.append(run);
            }
            return;
        }
        tokens.append(token);
        runs.append(run);
    }
}

// Fills pairs as name, value, name, value and so on. Each new name grows pairs by two slots, so
// the size stays even and a name that never gets a value keeps an empty one.
void parseNameValues(const QString &text, QVector<QString> &pairs, bool upperCase)
{
    pairs.clear();
    // With upperCase the whole text is upper-cased before splitting, quoted values included. The
    // tokenizer drops the double quotes, so "a b"=c gives the name a b and the value c.
    QVector<QString> tokens;
    // Blanks and line breaks separate the tokens, so "=" can stand alone between a name and
    // its value, a name can end in '=' and a value can begin with it.
    splitFieldsToVector(upperCase ? text.toUpper() : text, QStringLiteral(" \t\r\n"), QStringLiteral("\""),
                        tokens, true);

    // After a bare name, a lone = or a token starting with = leads to or gives the value, and any
    // other token is taken as the value itself, so a b pairs a with b. For example, a = b, a= b, a
    // =b and a=b all give a and b.
    enum { ExpectName, ExpectEquals, ExpectValue } state = ExpectName;
    int slot = 0;
    for (const QString &token : qAsConst(tokens)) {
        switch (state) {
        case ExpectName: {
            // Blanks in a row and at the ends leave empty fields between the tokens: they
            // name nothing (a value may still be empty, as in x="").
            if (token.isEmpty())
                break;
            pairs.resize(slot + 2);
            const int eq = token.indexOf(QLatin1Char('='));
            if (eq >= 0 && eq == token.size() - 1) {
                pairs[slot] = token.left(eq);
                slot += 1;
                state = ExpectValue;
            } else if (eq < 0) {
                pairs[slot] = token;
                slot += 1;
                state = ExpectEquals;
            } else {
                pairs[slot] = token.left(eq);
                pairs[slot + 1] = token.mid(eq + 1);
                slot += 2;
            }
            break;
        }
        case ExpectEquals: {
            if (token == QLatin1String("=")) {
                state = ExpectValue;
                break;
            }
            const QString rest = afterFirstEquals(token);
            // An empty rest, from an empty token left by extra blanks or from a token ending at
            // its first =, still waits for the value.
            if (rest.isEmpty()) {
                state = ExpectValue;
            } else {
                pairs[slot] = rest;
                slot += 1;
                state = ExpectName;
            }
            break;
        }
        case ExpectValue:
            // An empty token here, left by a second blank after name=, becomes an empty value. So
            // a=  b gives a with an empty value, then b as a new name.
            pairs[slot] = afterFirstEquals(token);
            slot += 1;
            state = ExpectName;
            break;
        }
    }
}

// found is written only on a hit.
int firstOfAny(const QString &chars, const QString &text, QChar *found)
{
    const int i = indexOfAny(chars, text, 0);
    if (i >= 0 && found)
        *found = text.at(i);
    return i;
}

int indexOfAny(const QString &chars, const QString &text, int from)
{
    return scanForward(chars, text, from, true);
}

int indexNotOfAny(const QString &chars, const QString &text, int from)
{
    return scanForward(chars, text, from, false);
}

int lastIndexOfAny(const QString &chars, const QString &text, int from)
{
    return scanBackward(chars, text, from, true);
}

int lastIndexNotOfAny(const QString &chars, const QString &text, int from)
{
    return scanBackward(chars, text, from, false);
}

int indexNotChar(const QChar &c, const QString &text, int from)
{
    return scanForward(QString(c), text, from, false);
}

// Only the first occurrence of part in each element is compared. Position 0 accepts it anywhere, a
// positive position is 1-based from the start, and a negative one counts from the end, with -1
// meaning part ends the element. For abcd, part cd matches at position 3 or at -1.
int findInList(const QStringList *list, const QString &part, int position)
{
    if (!list)
        return -1;
    for (int i = 0; i < list->size(); ++i) {
        const QString &element = list->at(i);
        const int o = element.indexOf(part);
        if (o < 0)
            continue;
        if (position == 0 || (position > 0 && o == position - 1)
            || (position < 0 && o == element.size() - part.size() + position + 1))
            return i;
    }
    return -1;
}

// Text longer than width is returned whole, because the justify calls do not truncate by default.
QString padText(const QString &text, const QChar &fill, int width, bool fillFirst)
{
    return fillFirst ? text.rightJustified(width, fill) : text.leftJustified(width, fill);
}

QString doubleChar(QString text, QChar c)
{
    return text.replace(c, QString(2, c));
}

// Each listed character is doubled in turn, so a character listed twice ends up as four.
QString doubleChars(QString text, const QString &chars)
{
    for (const QChar c : chars)
        text = doubleChar(text, c);
    return text;
}

QString joinWithSpace(const QString &first, const QString &second)
{
    if (second.isEmpty())
        return first;
    if (first.isEmpty())
        return second;
    return first + QLatin1Char(' ') + second;
}

// An empty list gives an empty text even with trailing; otherwise trailing appends one more
// separator.
QString joinList(const QStringList &list, const QString &separator, bool trailing)
{
    if (list.isEmpty())
        return QString();
    QString out = list.join(separator);
    if (trailing)
        out += separator;
    return out;
}

// Example with quote ' and separator ',': it's and x give 'it''s','x'.
QString joinQuoted(const QStringList &list, const QString &separator, QChar quote, bool trailing)
{
    QStringList quoted;
    quoted.reserve(list.size());
    for (const QString &element : list)
        quoted.append(quote + doubleChar(element, quote) + quote);
    return joinList(quoted, separator, trailing);
}

QString withKPrefix(const QString &text)
{
    return text.isEmpty() ? QString() : QStringLiteral("K=") + text;
}

QString nbspIfEmpty(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("&nbsp") : text;
}

QString emptyIf(bool condition, const QString &text)
{
    return condition ? QString() : text;
}

QString choose(bool condition, const QString &whenTrue, const QString &whenFalse)
{
    return condition ? whenTrue : whenFalse;
}

QChar charAt(const QString &text, int index)
{
    return index < 0 || index >= text.size() ? QChar() : text.at(index);
}

QChar charFromEnd(const QString &text, int index)
{
    return index < 0 || index >= text.size() ? QChar() : text.at(text.size() - 1 - index);
}

// pos may equal the size, which appends piece. A piece running past the end replaces only the rest
// and lengthens text: abcd with xyz at 2 gives abxyz.
void overwriteAt(QString &text, const QString &piece, int pos)
{
    if (text.isEmpty() || piece.isEmpty() || pos < 0 || pos > text.size())
        return;
    const int n = pos + piece.size() > text.size() ? text.size() - pos : piece.size();
    text.replace(pos, n, piece);
}

void replaceAt(QString &text, const QString &piece, int pos, int len)
{
    text.replace(pos, len, piece);
}

QString dropControls(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (!isControl(c))
            out += c;
    return out;
}

QString trimControlsRight(const QString &text)
{
    int n = text.size();
    while (n > 0 && isControl(text.at(n - 1)))
        --n;
    return text.left(n);
}

// Example: a tab becomes @#$9$#@.
QString escapeControls(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (isControl(c))
            out += QStringLiteral("@#$") + QString::number(int(c.unicode())) // C digits, as read back
                   + QStringLiteral("$#@");
        else
            out += c;
    }
    return out;
}

QString unescapeControls(const QString &text)
{
    static const QString open = QStringLiteral("@#$");
    static const QString close = QStringLiteral("$#@");
    QString out;
    int start = 0;
    int a = text.indexOf(open, 0);
    while (a != -1) {
        // The close marker is searched from a + 4, so at least one character lies between the
        // markers. An open marker with no close after it ends the walk, and the rest is kept as it
        // is.
        const int c = text.indexOf(close, a + 4);
        if (c == -1)
            break;
        bool ok = false;
        // A code that parses is masked to its low byte, so @#$300$#@ gives code 44.
        const int code = text.mid(a + 3, c - a - 3).toInt(&ok, 10);
        if (ok) {
            out += text.midRef(start, a - start);
            const char byte = char(code & 0xff);
            // 8-bit codes are read as the program reads its 8-bit literals (UTF-8).
            out += (byte & 0x80) ? QString::fromUtf8(&byte, 1) : QString(QChar(uchar(byte)));
        } else {
            // A marker pair around text that is not a number is copied unchanged, both markers
            // included.
            out += text.midRef(start, c + 3 - start);
        }
        start = c + 3;
        a = text.indexOf(open, c + 3);
    }
    out += text.midRef(start);
    return out;
}

QString upperOutsideQuotes(QString text, const QString &quotes)
{
    return convertOutsideQuotes<true>(text, quotes);
}

QString lowerOutsideQuotes(QString text, const QString &quotes)
{
    return convertOutsideQuotes<false>(text, quotes);
}

// Inserts before the first element that compares greater ignoring case, so after any equal ones,
// and returns that index. The order holds only if the list was already sorted this way. Example:
// b, d with C inserts at 1.
int insertSorted(QStringList &list, const QString &text)
{
    for (int i = 0; i < list.size(); ++i) {
        if (QString::compare(list.at(i), text, Qt::CaseInsensitive) > 0) {
            list.insert(i, text);
            return i;
        }
    }
    list.append(text);
    return list.size() - 1;
}

bool lookupPair(const QVector<QString> &pairs, const QString &key, QString &value)
{
    // Only whole pairs are searched: a trailing name without its value never matches.
    for (int i = 0; i + 1 < pairs.size(); i += 2) {
        if (pairs.at(i) == key) {
            value = pairs.at(i + 1);
            return true;
        }
    }
    return false;
}

// Walks words from the last backwards and, for each word, the texts from the last backwards. It
// returns the index of the first word found and sets textIndex to the last text containing it.
// Only the texts are lowered, so a word with upper-case letters cannot match.
int findWordInTexts(const QVector<QString> &texts, const QVector<QString> &words, int *textIndex)
{
    QVector<QString> lowered;
    lowered.reserve(texts.size());
    for (const QString &t : texts)
        lowered.append(t.toLower());
    for (int w = words.size() - 1; w >= 0; --w) {
        for (int t = lowered.size() - 1; t >= 0; --t) {
            if (lowered.at(t).indexOf(words.at(w)) >= 0) {
                if (textIndex)
                    *textIndex = t;
                return w;
            }
        }
    }
    if (textIndex)
        *textIndex = -1;
    return -1;
}

// The first byte is the count, read unsigned so it runs from 0 to 255, and record must hold that
// many bytes after it.
QString readShortString(const char *record, QTextCodec *codec)
{
    if (!record || !codec)
        return QString();
    const int n = uchar(record[0]);
    return codec->toUnicode(record + 1, n);
}

// record must hold 256 bytes. Cutting to 255 characters first bounds the loop, and each pass drops
// one character, or a whole surrogate pair, before re-encoding. Example: 200 characters at two
// bytes each make 400 bytes, trimmed to 127 characters and 254 bytes.
void writeShortString(const QString &text, char *record, QTextCodec *codec)
{
    if (!record)
        return;
    if (!codec) {
        record[0] = 0;
        return;
    }
    QString kept = text.left(255);
    QByteArray bytes = codec->fromUnicode(kept);
    // A code page with several bytes per character: keep the whole characters that fit,
    // and count bytes, so that the record never runs past its 256 bytes and reads back.
    while (bytes.size() > 255) {
        int cut = kept.size() - 1;
        if (cut > 0 && kept.at(cut).isLowSurrogate() && kept.at(cut - 1).isHighSurrogate())
            --cut;
        kept.truncate(cut);
        bytes = codec->fromUnicode(kept);
    }
    record[0] = char(uchar(bytes.size()));
    std::copy(bytes.constBegin(), bytes.constEnd(), record + 1);
}
