// A row of labels written first into memory and handed to the job's channel
// only when it is whole. A driver that refuses a field (data its language
// would read as commands, a label its format cannot hold) refuses the row's
// channel with the reason; the job's channel is then refused with it, so the
// job stops with a message instead of sending half a format. Shared by the
// IPL, EZPL and TPCL drivers.
#pragma once

#include "platform/numbers.h"
#include "print/channel.h"
#include "print/prndriver.h"

#include <memory>
#include <string>

class RowBuffer {
public:
    explicit RowBuffer(CPrnChannel* job);
    // The channel the row's commands go to.
    CPrnChannel* Channel() const { return m_memory.get(); }
    // Sends the row to the job's channel (1), or refuses the job with the
    // row's reason (0).
    int Finish();

private:
    CPrnChannel* m_pJob;
    std::unique_ptr<CPrnChannel> m_memory;
};

// Whether data holds a byte below 0x20 or the byte 0x7F.
bool HasControlBytes(const std::string& data);

// The largest count the print commands of these languages take.
constexpr int kMaxPrintCount = 9999;

// Cuts a row printed `values` times (each value `rowsPerValue` times) into
// parts of at most `most` values and calls print(position, values) for each.
// The parts of a row of printer-side counters begin at the running index of
// their first value, so that each part starts its counters where the one
// before stopped; any other row is the same label throughout.
template <class Print>
void ForEachValueRun(const PrintPosition& first, int labels, int values, int rowsPerValue, int rowMode, int most,
                     Print print)
{
    if (most < 1)
        most = 1;
    for (int done = 0; done < values;) {
        const int part = values - done < most ? values - done : most;
        PrintPosition pos(first);
        if (rowMode == RowCounters)
            pos.m_nIndex = SaturateToInt(int64_t(pos.m_nIndex) + int64_t(done) * labels * rowsPerValue);
        print(pos, part);
        done += part;
    }
}
