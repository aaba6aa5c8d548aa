/*
 * Applies a stored look to a font and a palette, reads a font's style back as letters, and adds
 * helpers for object search, text width and colour brightness. styleFontAndPalette turns a colour
 * text into one brush and sets it for text, window text and button text in the active and inactive
 * groups. fontStyleLetters writes the same letters that styleFontAndPalette reads.
 */
#include "guihelpers.h"

#include "formatsettings.h"

#include <QFontMetrics>

// ---- font and text colours

void styleFontAndPalette(QFont &font, QPalette &palette, const QPalette &basePalette, const QString &family,
                         int pointSize, const QString &colourText, const QString &styleLetters)
{
    font.setFamily(family);
    if (pointSize > 0)
        font.setPointSize(pointSize);

    QColor colour;
    // "0xFF112233" keeps what follows the first four characters, giving #112233; a decimal text
    // such as 1122867 is split into the bytes 0x11, 0x22 and 0x33 and made opaque. Text that
    // yields no valid colour falls back to the base palette's window text.
    if (!colourText.isEmpty() && colourText.startsWith(QLatin1String("0x"))) {
        QColor named;
        named.setNamedColor(QLatin1Char('#') + colourText.mid(4));
        if (named.isValid())
            colour = named;
    } else if (!colourText.isEmpty()) {
        bool ok = false;
        const int value = localeFormat.locale->toInt(colourText, &ok);
        if (ok)
            colour = QColor((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF, 255);
    }
    if (!colour.isValid())
        colour = basePalette.brush(QPalette::Current, QPalette::WindowText).color();

    const QBrush brush(colour, Qt::SolidPattern);
    palette.setBrush(QPalette::Active, QPalette::ButtonText, brush);
    palette.setBrush(QPalette::Active, QPalette::WindowText, brush);
    palette.setBrush(QPalette::Active, QPalette::Text, brush);
    palette.setBrush(QPalette::Inactive, QPalette::ButtonText, brush);
    palette.setBrush(QPalette::Inactive, QPalette::WindowText, brush);
    palette.setBrush(QPalette::Inactive, QPalette::Text, brush);

    font.setWeight(styleLetters.contains(QLatin1Char('b')) ? QFont::Bold : QFont::Normal);
    font.setItalic(styleLetters.contains(QLatin1Char('i')));
    font.setUnderline(styleLetters.contains(QLatin1Char('u')));
    font.setStrikeOut(styleLetters.contains(QLatin1Char('s')));
}

QString fontStyleLetters(const QFont &font)
{
    QString letters;
    if (font.weight() > QFont::Normal)
        letters += QLatin1Char('b');
    if (font.style() != QFont::StyleNormal)
        letters += QLatin1Char('i');
    if (font.underline())
        letters += QLatin1Char('u');
    if (font.strikeOut())
        letters += QLatin1Char('s');
    return letters;
}

// ---- objects and texts

QObject *findChildByName(QObject *parent, const QString &name)
{
    for (QObject *child : parent->children()) {
        if (!child->children().isEmpty()) {
            if (QObject *found = findChildByName(child, name))
                return found;
        } else if (child->objectName() == name) {
            return child;
        }
    }
    return nullptr;
}

QString elideToWidth(QString text, int width, const QFontMetrics &metrics)
{
    // Drops one character at a time from the end until the bounding width fits, so the result can
    // be empty.
    while (!text.isEmpty() && metrics.boundingRect(text).width() > width)
        text.chop(1);
    return text;
}

// ---- colour

int luminance(const QColor &colour)
{
    int red = 0, green = 0, blue = 0;
    colour.getRgb(&red, &green, &blue);
    // The weights sum to 100, so the result stays within 0..255; pure blue gives 11 * 255 / 100 =
    // 28, which is below 115, so contrastColor picks white.
    return (30 * red + 59 * green + 11 * blue) / 100;
}

Qt::GlobalColor contrastColor(const QColor &background)
{
    return luminance(background) < 115 ? Qt::white : Qt::black;
}
