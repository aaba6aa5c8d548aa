/*
 * Reads each box's text before clearing, refills every box from one source list, then selects the
 * remembered texts again.
 */
#include "sourcecombos.h"

#include "datasources.h"
#include "widgethelpers.h"

#include <QComboBox>

void fillSourceCombos(bool keepSelection, const QList<QComboBox *> &boxes, int kind)
{
    QStringList remembered;
    if (keepSelection) {
        for (QComboBox *box : boxes)
            remembered.append(box->currentText());
    }
    QStringList lines;
    if (kind == 0)
        odbcSourceList(lines);
    else if (kind == 1)
        oracleAliasList(lines);
    for (QComboBox *box : boxes) {
        box->clear();
        box->insertItems(box->count(), lines);
    }
    if (keepSelection) {
        // Remembered texts pair with boxes by position.
        for (int i = 0; i < boxes.size(); ++i)
            selectComboText(boxes.at(i), remembered.at(i));
    }
}
