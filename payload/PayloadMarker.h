// The 16 bytes that separate the program image from the appended 7z payload.
//
// The first occurrence in the file marks the payload, so no program that
// carries a payload may hold these bytes contiguously in its own image. They
// are therefore only ever assembled at run time, never stored as a constant.
// Portable: the packer shares this file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

using PayloadMarker = std::array<std::uint8_t, 16>;

PayloadMarker GetPayloadMarker();

// Offset of the first marker in data[0, size), or -1 when there is none.
std::int64_t FindPayloadMarker(const std::uint8_t* data, std::size_t size,
                               const PayloadMarker& marker);
