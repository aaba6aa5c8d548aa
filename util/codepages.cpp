/*
 * Converts text between Qt strings and the cp866 and windows-1251 Cyrillic code pages. Whole
 * strings go through QTextCodec, and single characters go through atomic lookup tables that are
 * filled on demand, calling the codec once per entry. The two pages are also remapped byte by byte
 * in place by arithmetic, and a buffer is taken to be in one page when more of its bytes than a
 * threshold fall in that page's letter range. The rest maps Cyrillic letters to the Latin keys in
 * the same keyboard positions and back, swaps look-alike letters between the alphabets, reads
 * zero-terminated windows-1251 text from a device, and steps a string to its printable-ASCII
 * successor.
 */
#include "codepages.h"

#include <QIODevice>
#include <QTextCodec>

#include <atomic>
#include <climits>

namespace {

// Each codec is looked up once (a thread-safe static): the look-up by name costs far more than
// converting a byte.
QTextCodec *cp866()
{
    // codecForName returns null when the codec is not available; encode and decode then give an
    // empty result rather than failing.
    static QTextCodec *const codec = QTextCodec::codecForName("IBM 866");
    return codec;
}

QTextCodec *cp1251()
{
    static QTextCodec *const codec = QTextCodec::codecForName("windows-1251");
    return codec;
}

QByteArray encode(QTextCodec *codec, const QString &text)
{
    return codec ? codec->fromUnicode(text) : QByteArray();
}

QString decode(QTextCodec *codec, const QByteArray &bytes)
{
    return codec ? codec->toUnicode(bytes) : QString();
}

// Only the first byte of the character's encoding is kept; an empty encoding gives 0.
char firstByte(QTextCodec *codec, const QChar &c)
{
    const QByteArray bytes = encode(codec, QString(c));
    return bytes.isEmpty() ? 0 : bytes.at(0);
}

// A byte that decodes to nothing gives the null QChar (code 0).
QChar firstChar(QTextCodec *codec, char byte)
{
    const QString text = decode(codec, QByteArray(1, byte));
    return text.isEmpty() ? QChar() : text.at(0);
}

// The one-character conversions of a codec, each worked out through the codec the first time it
// is asked for and kept: entry + 1, 0 while not known. Threads that meet an unknown entry at
// once each work out the same value, so relaxed loads and stores suffice.
struct CharTables
{
    // The char table needs 32 bits because code + 1 reaches 0x10000 for U+FFFF; the byte table
    // needs only 16 bits, since byte + 1 is at most 256, and it has one entry for every UTF-16
    // code unit.
    std::atomic<quint32> charOfByte[256];
    std::atomic<quint16> byteOfChar[65536];
};

CharTables cp866Tables; // static storage: starts all zero
CharTables cp1251Tables;

QChar tableChar(CharTables &tables, QTextCodec *(*codec)(), char byte)
{
    // The uchar cast makes a negative char index 128..255, so char -1 uses entry 255.
    std::atomic<quint32> &entry = tables.charOfByte[uchar(byte)];
    quint32 known = entry.load(std::memory_order_relaxed);
    if (known == 0) {
        // A byte that decodes to nothing is stored as 1, so it is cached as the null QChar instead
        // of being worked out again.
        known = quint32(firstChar(codec(), byte).unicode()) + 1;
        entry.store(known, std::memory_order_relaxed);
    }
    return QChar(ushort(known - 1));
}

char tableByte(CharTables &tables, QTextCodec *(*codec)(), const QChar &c)
{
    std::atomic<quint16> &entry = tables.byteOfChar[c.unicode()];
    quint16 known = entry.load(std::memory_order_relaxed);
    if (known == 0) {
        known = quint16(uchar(firstByte(codec(), c)) + 1);
        entry.store(known, std::memory_order_relaxed);
    }
    return char(uchar(known - 1));
}

// The shifted Latin key of each capital А..Я in alphabet order (windows-1251 C0..DF);
// 0 where the key carries punctuation (Б Ж Х Ъ Э Ю).
const char capitalKeys[33] = "F\0DULT\0PBQRKVYJGHCNEA\0WXIO\0SM\0\0Z";

// Punctuation keys: Cyrillic letter (capital, small) and the key's unshifted and shifted character.
struct PunctuationKey
{
    ushort capital, small;
    char plain, shifted;
};
const PunctuationKey punctuationKeys[7] = {
    {0x0425, 0x0445, '[', '{'},  // Х х
    {0x042A, 0x044A, ']', '}'},  // Ъ ъ
    {0x0416, 0x0436, ';', ':'},  // Ж ж
    {0x042D, 0x044D, '\'', '"'}, // Э э
    {0x0411, 0x0431, ',', '<'},  // Б б
    {0x042E, 0x044E, '.', '>'},  // Ю ю
    {0x0401, 0x0451, '`', '~'},  // Ё ё
};

// windows-1251 byte of a Cyrillic letter А..я, Ё or ё.
char cp1251Letter(ushort u)
{
    // Ё and ё lie outside the contiguous block; А..я (U+0410..U+044F) map in order onto
    // 0xC0..0xFF, e.g. Х U+0425 gives 0xC0 + 0x15 = 0xD5.
    if (u == 0x0401)
        return char(0xA8);
    if (u == 0x0451)
        return char(0xB8);
    return char(0xC0 + (u - 0x0410));
}

int count(const QByteArray &bytes, bool (*indicator)(uchar))
{
    int n = 0;
    for (const char b : bytes)
        if (indicator(uchar(b)))
            ++n;
    return n;
}

bool cp866Indicator(uchar b)
{
    // Counts bytes 0x80..0xAF with 0xA8 left out, the range that cp866ToCp1251Byte moves onto
    // windows-1251 letters.
    return b >= 0x80 && b <= 0xAF && b != 0xA8;
}

bool cp1251Indicator(uchar b)
{
    // Counts ё (0xB8) and the capitals А..Я (0xC0..0xDF) as cp1251Letter places them; the small
    // letters 0xE0..0xFF are not counted.
    return b == 0xB8 || (b >= 0xC0 && b <= 0xDF);
}

// More indicator bytes than threshold: the code page is taken; converted when asked.
bool detectInPlace(QByteArray &bytes, bool convert, int threshold, bool (*indicator)(uchar),
                   void (*conversion)(QByteArray &))
{
    // An empty buffer is never taken, and the count must exceed threshold: with threshold 0, one
    // indicator byte is enough. The bytes change only when found and convert are both true.
    const bool found = !bytes.isEmpty() && count(bytes, indicator) > threshold;
    if (found && convert)
        conversion(bytes);
    return found;
}

QString replaceAll(QString text, const char16_t *from, const char16_t *to)
{
    // from and to are zero-terminated and of equal length; each pair is replaced over the whole
    // text in turn.
    for (int i = 0; from[i]; ++i)
        text.replace(QChar(ushort(from[i])), QChar(ushort(to[i])));
    return text;
}

} // namespace

QByteArray toCp866(const QString &text)
{
    return encode(cp866(), text);
}

QString fromCp866(const QByteArray &bytes)
{
    return decode(cp866(), bytes);
}

char charToCp866(const QChar &c)
{
    return tableByte(cp866Tables, cp866, c);
}

QChar cp866ToChar(char byte)
{
    return tableChar(cp866Tables, cp866, byte);
}

QByteArray toCp1251(const QString &text)
{
    return encode(cp1251(), text);
}

QString fromCp1251(const QByteArray &bytes)
{
    return decode(cp1251(), bytes);
}

char charToCp1251(const QChar &c)
{
    return tableByte(cp1251Tables, cp1251, c);
}

QChar cp1251ToChar(char byte)
{
    return tableChar(cp1251Tables, cp1251, byte);
}

// Reads one byte at a time and decodes each as windows-1251; a negative maxLength means no limit.
// Reaching maxLength returns true without consuming a terminator. A null device or a failed read
// returns false, with text holding what was read so far.
bool readZeroTerminated(QIODevice *device, QString &text, int maxLength)
{
    text.clear();
    if (maxLength < 0)
        maxLength = INT_MAX;
    while (text.size() < maxLength) {
        char byte = 0;
        if (!device || device->read(&byte, 1) != 1)
            return false;
        if (byte == 0)
            return true;
        text += cp1251ToChar(byte);
    }
    return true;
}

void cp866ToCp1251Byte(char &byte)
{
    // Only letters move: 0x80..0xAF (А..п) go to 0xC0..0xEF, 0xE0..0xEF (р..я) to 0xF0..0xFF, and
    // 0xF0/0xF1 (Ё ё) to 0xA8/0xB8. Every other byte, ASCII included, stays, so 0x80 becomes 0xC0
    // and 0x41 stays 0x41.
    const uchar b = uchar(byte);
    if (b >= 0x80 && b <= 0xAF)
        byte = char(b + 0x40);
    else if (b >= 0xE0 && b <= 0xEF)
        byte = char(b + 0x10);
    else if (b == 0xF0)
        byte = char(0xA8);
    else if (b == 0xF1)
        byte = char(0xB8);
}

void cp866ToCp1251(QByteArray &bytes)
{
    for (char &b : bytes)
        cp866ToCp1251Byte(b);
}

void cp1251ToCp866Byte(char &byte)
{
    // Inverse of cp866ToCp1251Byte for the same letters: 0xC0..0xEF drop by 0x40, 0xF0..0xFF drop
    // by 0x10, and 0xA8/0xB8 become 0xF0/0xF1, so a letter converted there and back is unchanged.
    const uchar b = uchar(byte);
    if (b >= 0xC0 && b <= 0xEF)
        byte = char(b - 0x40);
    else if (b >= 0xF0)
        byte = char(b - 0x10);
    else if (b == 0xA8)
        byte = char(0xF0);
    else if (b == 0xB8)
        byte = char(0xF1);
}

void cp1251ToCp866(QByteArray &bytes)
{
    for (char &b : bytes)
        cp1251ToCp866Byte(b);
}

bool detectCp866(const QByteArray &in, QByteArray &out, bool convert, int threshold)
{
    // out is a copy of in, converted when convert is set. A cp866 buffer is converted to
    // windows-1251, while detectCp1251 converts the other way, to cp866.
    out = in;
    return detectCp866InPlace(out, convert, threshold);
}

bool detectCp866InPlace(QByteArray &bytes, bool convert, int threshold)
{
    return detectInPlace(bytes, convert, threshold, cp866Indicator, cp866ToCp1251);
}

bool detectCp1251(const QByteArray &in, QByteArray &out, bool convert, int threshold)
{
    out = in;
    return detectCp1251InPlace(out, convert, threshold);
}

bool detectCp1251InPlace(QByteArray &bytes, bool convert, int threshold)
{
    return detectInPlace(bytes, convert, threshold, cp1251Indicator, cp1251ToCp866);
}

char cyrillicKeyToLatin(char letter)
{
    // Bytes below 0xC0 give 0, Ё and ё included. The index modulo 32 folds the small letters
    // 0xE0..0xFF onto the capitals, and a small letter gets the lower-case key: 0xE4 (д) gives
    // index 4, 'L', then 'l'. Letters whose key is punctuation give 0.
    const uchar b = uchar(letter);
    if (b < 0xC0)
        return 0;
    const char key = capitalKeys[(b - 0xC0) % 32];
    if (key == 0 || b < 0xE0)
        return key;
    return char(key - 'A' + 'a');
}

char latinKeyToCyrillic(char key, bool withPunctuation)
{
    // Reverse search in capitalKeys, where each Latin letter appears once: 'l' finds 'L' at index
    // 4 and gives 0xE4. With withPunctuation, the unshifted key gives the small letter and the
    // shifted key gives the capital, e.g. '[' gives х (0xF5). Anything else comes back unchanged.
    if (key >= 'A' && key <= 'Z') {
        for (int i = 0; i < 32; ++i)
            if (capitalKeys[i] == key)
                return char(0xC0 + i);
    }
    if (key >= 'a' && key <= 'z') {
        for (int i = 0; i < 32; ++i)
            if (capitalKeys[i] == key - 'a' + 'A')
                return char(0xE0 + i);
    }
    if (withPunctuation) {
        for (const PunctuationKey &p : punctuationKeys) {
            if (key == p.plain)
                return cp1251Letter(p.small);
            if (key == p.shifted)
                return cp1251Letter(p.capital);
        }
    }
    return key;
}

QString layoutToLatin(const QString &text, bool upperFirst)
{
    // With upperFirst the whole text is upper-cased first, so only capitals (ё through Ё included)
    // remain to convert. Without it, case is kept: "Привет" gives "Ghbdtn". Punctuation letters
    // always become the unshifted key.
    QString out = upperFirst ? text.toUpper() : text;
    for (QChar &c : out) {
        const ushort u = c.unicode();
        bool capital = u >= 0x0410 && u <= 0x042F;
        bool small = u >= 0x0430 && u <= 0x044F;
        // Checked before the capitalKeys lookup because their entries there are 0, and Ё lies
        // outside the А..я range.
        for (const PunctuationKey &p : punctuationKeys) {
            if (u == p.capital || (!upperFirst && u == p.small)) {
                c = QLatin1Char(p.plain);
                capital = small = false;
                break;
            }
        }
        if (capital)
            c = QLatin1Char(capitalKeys[u - 0x0410]);
        else if (small && !upperFirst)
            c = QLatin1Char(char(capitalKeys[u - 0x0430] - 'A' + 'a'));
    }
    return out;
}

QString toLatinLookalikes(const QString &text)
{
    static const char16_t from[] = u"АВЕИКМНОРСТУХШЬавеикмнорстухшь";
    static const char16_t to[] = u"ABENKMHOPCTYXWbaBeNkmHopcTyxwb";
    return replaceAll(text, from, to);
}

QString toCyrillicLookalikes(const QString &text)
{
    static const char16_t from[] = u"ABENKMHOPCTYXWbaekmopcyxw";
    static const char16_t to[] = u"АВЕИКМНОРСТУХШЬаекморсухш";
    return replaceAll(text, from, to);
}

QString nextPrintable(const QString &text)
{
    // Adds one to the last character; a character that passes '~' (126) becomes '!' and carries
    // left. "a~" gives "b!"; when every character carries, as in "~~", the result is "!", the same
    // as for empty text.
    if (text.isEmpty())
        return QStringLiteral("!");
    QString out = text;
    int i = out.size() - 1;
    int candidate = out.at(i).unicode() + 1;
    while (candidate > 126) {
        out[i] = QLatin1Char('!');
        --i;
        if (i < 0)
            return QStringLiteral("!");
        candidate = out.at(i).unicode() + 1;
    }
    out[i] = QChar(ushort(candidate));
    return out;
}
