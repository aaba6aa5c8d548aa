#pragma once
// What the main window's colour, tree and report units share.

#include "settingskeys.h"
#include "viewrules.h"

#include <QPalette>
#include <array>

class QButtonFrame;
class QWidget;
class Ui_Mainu;

// One colour swatch of the legend: its widget, its configuration key, and the legend colour it
// gives the view rules.
struct Swatch
{
    QButtonFrame *widget;
    SettingKey key;
    QColor SwatchColors::*color;
};

// The five swatches in the legend's order: c_green, c_yellow, c_red, c_azure, c_gray.
std::array<Swatch, 5> swatchesOf(const Ui_Mainu &ui);

// The colour of a swatch: the Window brush of its palette, in the current colour group unless
// another is asked for.
QColor swatchColor(const QWidget *swatch, QPalette::ColorGroup group = QPalette::Current);

// The five swatch colours as their palettes hold them now (current colour group).
SwatchColors swatchColorsOf(const Ui_Mainu &ui);
