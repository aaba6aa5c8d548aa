#pragma once
// Free routines over fonts, palettes, colours and objects that need no widget: the font style and
// text colours of a look, the style letters of a font, the search of a child object by name,
// eliding a text to a width, and a colour's luminance with the text colour that contrasts with
// it. None of them keeps state; the widget helpers (util/widgets, widgethelpers.h) build on them.

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QFontMetrics;
class QObject;

// Family, size and style letters ("b", "i", "u", "s") on font; text colours of palette from
// colourText ("0x??rrggbb" or a decimal 0xRRGGBB value), else basePalette's window text.
void styleFontAndPalette(QFont &font, QPalette &palette, const QPalette &basePalette, const QString &family,
                         int pointSize, const QString &colourText, const QString &styleLetters);
QString fontStyleLetters(const QFont &font);

QObject *findChildByName(QObject *parent, const QString &name);
QString elideToWidth(QString text, int width, const QFontMetrics &metrics);

int luminance(const QColor &colour);
Qt::GlobalColor contrastColor(const QColor &background);
