// The x86 branch converter (BCJ) over a stream that arrives in pieces of any
// size, with exactly the result of one pass over the whole stream: the
// converter looks up to four bytes ahead, so the bytes it leaves at the end of
// one piece wait for the next, and only at the stream's end do the last few
// bytes pass unconverted. The packer encodes with it, the setup decodes.
#pragma once

extern "C" {
#include "7zTypes.h"
}

#include <cstddef>
#include <vector>

class CX86Filter
{
public:
    enum class Direction
    {
        Encode,
        Decode,
    };

    explicit CX86Filter(Direction direction, std::size_t window = std::size_t{1} << 18);

    // Gives the next filtered bytes, at most `capacity`; `produced` is 0 at
    // the stream's end only. `fill(space, room, got)` supplies the unfiltered
    // stream: up to `room` bytes into `space`, `got` 0 at its end only; an
    // error it returns is passed on.
    template <typename Fill>
    SRes Read(Fill&& fill, Byte* out, std::size_t capacity, std::size_t& produced)
    {
        produced = 0;
        while (m_begin == m_converted && !m_finished)
        {
            KeepWaitingBytes();
            std::size_t got = 0;
            const SRes result = fill(m_window.data() + m_end, m_window.size() - m_end, got);
            if (result != SZ_OK)
                return result;
            Convert(got);
        }
        produced = Give(out, capacity);
        return SZ_OK;
    }

private:
    // Moves the bytes that wait for their successors to the window's start.
    void KeepWaitingBytes();
    // Takes in `got` new bytes (0: the stream ended) and converts what it can.
    void Convert(std::size_t got);
    std::size_t Give(Byte* out, std::size_t capacity);

    Direction m_direction;
    // [m_begin, m_converted) is ready to give out, [m_converted, m_end) waits
    // for the bytes after it.
    std::vector<Byte> m_window;
    std::size_t m_begin = 0;
    std::size_t m_converted = 0;
    std::size_t m_end = 0;
    UInt32 m_position = 0; // stream position of m_window[m_converted]
    UInt32 m_state;
    bool m_finished = false;
};
