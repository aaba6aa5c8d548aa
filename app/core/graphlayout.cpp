/*
 * Turns the result tree into graph geometry. layoutGraph walks stations, locations and channels in
 * order, stacking their rows downward, while channelBars adds each channel's bars and widens the
 * shared horizontal extent. Separators and grid lines come last, once that extent and the bottom
 * are known.
 */
#include "graphlayout.h"

#include "viewrules.h"

#include <cmath>

namespace {

// The grid has a line every 120 s, and at most one per pixel column of a scene maxGridLines
// columns wide: a wider span (a check dated decades back) gets the smallest multiple of 120 s
// that keeps its lines within that.
double gridStep(double span)
{
    const double step = 120.0;
    // The negated test also takes the plain step when span is NaN. Example: a span of 1e7 s would
    // need about 83333 lines, so the step is 120 × (floor(1e7 / 7864320) + 1) = 240 s, about 41667
    // lines.
    if (!(span / step >= maxGridLines))
        return step;
    return step * (std::floor(span / (step * maxGridLines)) + 1.0);
}

double secondsBetween(const QDateTime &from, const QDateTime &to)
{
    return double(from.msecsTo(to)) / 1000.0;
}

// Bars of one channel at rowY; widens [minX, maxX], the first bar of all setting both.
void channelBars(const ChannelEntry &channel, const QDateTime &now, double dxt, int viewIndex, double rowY,
                 GraphLayout &out, bool &anyBar)
{
    const int count = channel.checks.size();
    // qMax starts at the first check when firstShownCheck gives a negative index.
    const int first = qMax(0, firstShownCheck(count, viewIndex));
    for (int i = first; i < count; ++i) {
        const CheckEntry &check = channel.checks.at(i);
        const bool last = i == count - 1;
        const double x = secondsBetween(now, check.checktime);
        // A bar runs to the next check, the last one for dxt. Example: dxt 600 and checks 900 s
        // apart give 600 s in the state colour, then 300 s stale grey.
        const double w = last ? dxt : secondsBetween(check.checktime, channel.checks.at(i + 1).checktime);
        if (w <= dxt || last) {
            out.rects.append({QRectF(x, rowY, w, 8), check.state, false});
        } else {
            out.rects.append({QRectF(x, rowY, dxt, 8), check.state, false});
            out.rects.append({QRectF(x + dxt, rowY, w - dxt, 8), check.state, true});
        }
        if (!anyBar) {
            out.minX = x;
            out.maxX = x + w;
            anyBar = true;
        } else {
            out.minX = qMin(out.minX, x);
            out.maxX = qMax(out.maxX, x + w);
        }
    }
}

} // namespace

GraphLayout layoutGraph(const QVector<StationEntry> &stations, const QDateTime &now, qint64 staleLimit,
                        int viewIndex)
{
    GraphLayout out;
    out.separatorY.fill(0, stations.size());
    const double dxt = double(staleLimit);
    bool anyBar = false;
    int y = 0;
    for (int s = 0; s < stations.size(); ++s) {
        if (s > 0)
            out.separatorY[s - 1] = y;
        const QVector<LocationEntry> &locations = stations.at(s).locations;
        for (int l = 0; l < locations.size(); ++l) {
            const QVector<ChannelEntry> &channels = locations.at(l).channels;
            if (!channels.isEmpty()) {
                // Rows sit 12 px apart from 6 px below y, and y ends 6 px below the last row, so a
                // location without channels adds no row height.
                int rowY = y + 6;
                for (const ChannelEntry &channel : channels) {
                    channelBars(channel, now, dxt, viewIndex, rowY, out, anyBar);
                    y = rowY + 6;
                    rowY += 12;
                }
            }
            if (l < locations.size() - 1)
                y += 6;
        }
        if (s < stations.size() - 1)
            y += 10;
    }
    out.bottom = y + 10;
    if (!stations.isEmpty())
        out.separatorY[stations.size() - 1] = int(out.bottom);
    out.maxX += 20;
    for (int s = 0; s + 1 < stations.size(); ++s)
        out.separators.append(QLineF(out.minX, out.separatorY[s], out.maxX, out.separatorY[s]));
    const double step = gridStep(out.maxX - out.minX);
    for (double x = out.maxX; x >= out.minX && out.gridLines.size() < maxGridLines; x -= step)
        out.gridLines.append(QLineF(x, 0, x, out.bottom));
    return out;
}
