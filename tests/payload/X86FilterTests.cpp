// The x86 filter run over a stream in pieces against the SDK's converter run
// once over the whole stream, both ways.
#include "payload/X86Filter.h"

extern "C" {
#include "Bra.h"
}

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{
using Bytes = std::vector<Byte>;

// Code-like bytes: many CALL and JMP opcodes (E8, E9) with offsets that the
// converter changes, several of them in a stream's last four bytes.
Bytes CallHeavyBytes(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (std::size_t at = 0; at < size; ++at)
    {
        const unsigned roll = random() % 16;
        bytes[at] = roll < 3 ? Byte(0xE8 + roll % 2) : roll < 6 ? Byte(roll < 4 ? 0x00 : 0xFF) : Byte(random());
    }
    for (std::size_t back = 1; back <= 4 && back <= size; ++back)
        bytes[size - back] = 0xE8;
    return bytes;
}

Bytes OnePass(Bytes bytes, CX86Filter::Direction direction)
{
    UInt32 state = Z7_BRANCH_CONV_ST_X86_STATE_INIT_VAL;
    if (direction == CX86Filter::Direction::Encode)
        z7_BranchConvSt_X86_Enc(bytes.data(), bytes.size(), 0, &state);
    else
        z7_BranchConvSt_X86_Dec(bytes.data(), bytes.size(), 0, &state);
    return bytes;
}

struct Pieces
{
    const char* name;
    std::vector<std::size_t> fills; // sizes the source gives, in turn, over and over
    std::size_t reads;              // what the reader asks for each time
    std::size_t window;
};

Bytes InPieces(const Bytes& input, CX86Filter::Direction direction, const Pieces& pieces)
{
    CX86Filter filter(direction, pieces.window);
    std::size_t offered = 0;
    std::size_t turn = 0;
    auto fill = [&](Byte* space, std::size_t room, std::size_t& got) {
        got = std::min({room, pieces.fills[turn++ % pieces.fills.size()], input.size() - offered});
        std::copy_n(input.data() + offered, got, space);
        offered += got;
        return SRes{SZ_OK};
    };
    Bytes output;
    Bytes piece(pieces.reads);
    for (;;)
    {
        std::size_t produced = 0;
        EXPECT_EQ(filter.Read(fill, piece.data(), piece.size(), produced), SZ_OK);
        if (produced == 0)
            break;
        output.insert(output.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(produced));
    }
    return output;
}
} // namespace

TEST(X86Filter, PiecesOfAnySizeGiveTheResultOfOnePassBothWays)
{
    const Pieces kPieces[] = {
        {"a byte at a time", {1}, 1, 1u << 18},
        {"fewer bytes than the converter looks ahead", {3}, 2, 1u << 18},
        {"uneven pieces, small window", {1, 2, 3, 5, 8, 13, 21}, 7, 16},
        {"one opcode's length", {5}, 4096, 64},
        {"large pieces", {65536, 4093}, 100000, 1u << 18},
    };
    for (const std::size_t size : {std::size_t{0}, std::size_t{4}, std::size_t{5}, std::size_t{300000}})
    {
        const Bytes plain = CallHeavyBytes(size, static_cast<unsigned>(size));
        const Bytes encoded = OnePass(plain, CX86Filter::Direction::Encode);
        if (size > 5)
        {
            ASSERT_NE(encoded, plain) << "the bytes exercise the converter";
        }
        for (const Pieces& pieces : kPieces)
        {
            SCOPED_TRACE(std::string(pieces.name) + ", " + std::to_string(size) + " bytes");
            EXPECT_EQ(InPieces(plain, CX86Filter::Direction::Encode, pieces), encoded);
            EXPECT_EQ(InPieces(encoded, CX86Filter::Direction::Decode, pieces), plain);
        }
    }
}
