/*
 * Runs the x86 branch converter over a stream fed in pieces through one window. Read loops through
 * KeepWaitingBytes, the caller's fill and Convert until converted bytes are ready, and Give then
 * hands them out. m_position and m_state carry over from one piece to the next.
 */
#include "payload/X86Filter.h"

extern "C" {
#include "Bra.h"
}

#include <algorithm>
#include <cstring>

CX86Filter::CX86Filter(Direction direction, std::size_t window)
    : m_direction(direction), m_window(window), m_state(Z7_BRANCH_CONV_ST_X86_STATE_INIT_VAL)
{
}

void CX86Filter::KeepWaitingBytes()
{
    // Read calls this only once all converted bytes are given out, so only the waiting tail moves,
    // and it may overlap its destination.
    std::memmove(m_window.data(), m_window.data() + m_converted, m_end - m_converted);
    m_end -= m_converted;
    m_begin = m_converted = 0;
}

void CX86Filter::Convert(std::size_t got)
{
    m_end += got;
    if (got == 0)
    {
        // The stream ended: its last bytes pass as they are.
        m_finished = true;
        // Counting the tail as converted lets Give emit it, and m_finished ends Read's loop.
        m_converted = m_end;
        return;
    }
    Byte* const start = m_window.data() + m_converted;
    const SizeT size = m_end - m_converted;
    const Byte* const next = m_direction == Direction::Encode
                                 ? z7_BranchConvSt_X86_Enc(start, size, m_position, &m_state)
                                 : z7_BranchConvSt_X86_Dec(start, size, m_position, &m_state);
    const std::size_t done = static_cast<std::size_t>(next - start);
    m_position += static_cast<UInt32>(done);
    m_converted += done;
}

std::size_t CX86Filter::Give(Byte* out, std::size_t capacity)
{
    const std::size_t count = std::min(capacity, m_converted - m_begin);
    std::memcpy(out, m_window.data() + m_begin, count);
    m_begin += count;
    return count;
}
