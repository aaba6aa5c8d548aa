#pragma once
// Combo boxes filled with a choice list of data sources (datasources.h).

#include <QList>

class QComboBox;

// Fills every box with the ODBC source list (kind 0) or the Oracle alias list (kind 1); any other
// kind empties the boxes. With keepSelection each box selects its former text again (ignoring case),
// or nothing when it is gone.
void fillSourceCombos(bool keepSelection, const QList<QComboBox *> &boxes, int kind);
