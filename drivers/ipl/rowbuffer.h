// A row of labels written first into memory and handed to the job's channel
// only when it is whole. A driver that refuses a field (data its language
// would read as commands, a label its format cannot hold) refuses the row's
// channel with the reason; the job's channel is then refused with it, so the
// job stops with a message instead of sending half a format. Shared by the
// IPL, EZPL and TPCL drivers.
#pragma once

#include "print/channel.h"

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
