/*
 * Counts one channel's gaps by keeping the furthest file end seen: the first file is measured
 * against the period start, each later one against that end.
 */
#include "gapcount.h"

GapCounter::GapCounter(double periodStartSeconds) : start(periodStartSeconds) {}

void GapCounter::addFile(double tbegin, double tqty, double sps)
{
    if (!seen) {
        if (tbegin > start) {
            gaps += 1;
            total = tbegin - start;
        }
    } else if (tbegin - previousEnd > 1e-6) {
        gaps += 1;
        total += tbegin - previousEnd;
    }
    // 1.0 / 0.0 is plus infinity: such a file covers everything after it.
    const double end = (tbegin + tqty) + 1.0 / sps;
    if (!seen || end > previousEnd)
        previousEnd = end;
    seen = true;
}
