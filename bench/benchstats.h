#pragma once
// What the benchmarks share: the best and the median of their rounds, and the size of a result.

#include <QVector>

#include <algorithm>

#include "resulttree.h"

inline double best(const QVector<double> &rounds)
{
    return rounds.isEmpty() ? 0.0 : *std::min_element(rounds.begin(), rounds.end());
}

inline double median(QVector<double> rounds)
{
    if (rounds.isEmpty())
        return 0.0;
    std::sort(rounds.begin(), rounds.end());
    const int n = rounds.size();
    return n % 2 ? rounds.at(n / 2) : (rounds.at(n / 2 - 1) + rounds.at(n / 2)) / 2;
}

struct ResultSize
{
    int channels = 0;
    int checks = 0;
};

inline ResultSize resultSize(const QVector<StationEntry> &stations)
{
    ResultSize size;
    for (const StationEntry &st : stations)
        for (const LocationEntry &loc : st.locations)
            for (const ChannelEntry &ch : loc.channels) {
                ++size.channels;
                size.checks += ch.checks.size();
            }
    return size;
}
