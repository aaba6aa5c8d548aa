// The HTML table reader on any text. The grid must stay rectangular and within the reader's
// bound, name only cells that were counted, and no cell may get more than one text (a stray or
// doubled </td> would otherwise shift the texts of the cells after it).
#include "fuzzing.h"

#include "htmltable.h"

namespace {

// The most places the reader's grid may hold.
const qint64 gridBound = 4000000;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString html = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    QVector<QVector<int>> grid;
    QStringList cells;
    const int count = parseHtmlTable(html, grid, cells);

    FUZZ_EXPECT(count >= 0, QString::number(count));
    FUZZ_EXPECT(cells.size() <= count, QStringLiteral("%1 texts for %2 cells").arg(cells.size()).arg(count));
    const int width = grid.isEmpty() ? 0 : grid.first().size();
    FUZZ_EXPECT(qint64(grid.size()) * width <= gridBound,
                QStringLiteral("grid of %1 x %2").arg(grid.size()).arg(width));
    for (const QVector<int> &row : qAsConst(grid)) {
        FUZZ_EXPECT(row.size() == width,
                    QStringLiteral("a row of %1 in a grid %2 wide").arg(row.size()).arg(width));
        for (const int n : row)
            FUZZ_EXPECT(n >= 0 && n <= count, QStringLiteral("cell %1 of %2").arg(n).arg(count));
    }
    return 0;
}
