#pragma once
// Gaps between the waveform files of one channel.
//
// Files are fed in tbegin order. A file ends at tbegin + tqty + 1/sps; a file whose sps is 0
// (or null, passed as 0) ends at plus infinity. The first file opens a gap when it begins after
// the period start; every later file opens one when it begins more than 1e-6 s after the largest
// end seen so far, so a file nested inside an earlier one or a shorter duplicate opens none.

class GapCounter
{
public:
    explicit GapCounter(double periodStartSeconds);

    void addFile(double tbegin, double tqty, double sps);

    bool anyFile() const { return seen; }
    // Number of gaps; -2 when no file was added.
    int count() const { return seen ? gaps : -2; }
    // Total length of the gaps in seconds.
    double length() const { return total; }

private:
    double start;
    double previousEnd = -1e9;
    int gaps = 0;
    double total = 0.0;
    bool seen = false;
};
