/*
 * Hands a row collected in memory to the job's channel in one write, or passes on its refusal, and
 * checks data for control bytes.
 */
#include "drivers/ipl/rowbuffer.h"

RowBuffer::RowBuffer(CPrnChannel* job) : m_pJob(job), m_memory(CPrnChannel::MakeMemory())
{
    m_memory->Open();
}

int RowBuffer::Finish()
{
    if (!m_pJob)
        return 0;
    if (m_memory->HasFailed()) {
        m_pJob->Refuse(m_memory->GetError());
        return 0;
    }
    const std::string bytes = m_memory->GetBytes();
    return m_pJob->Write(bytes.data(), unsigned(bytes.size()));
}

bool HasControlBytes(const std::string& data)
{
    for (const char ch : data) {
        // A signed char would make bytes from 0x80 up negative and so below 0x20.
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F)
            return true;
    }
    return false;
}
