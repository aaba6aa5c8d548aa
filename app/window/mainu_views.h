#pragma once
// What the main window's colour, tree and report units share.

#include "viewrules.h"

class Ui_Mainu;

// The five swatch colours as their palettes hold them now (current colour group).
SwatchColors swatchColorsOf(const Ui_Mainu &ui);
