#include "payload/PayloadMarker.h"

#include <algorithm>

namespace
{
// The marker XOR-ed with a mask read through a volatile, so the compiler
// cannot fold the real bytes back into the image.
constexpr std::uint8_t kMarkerMask = 0x5A;
constexpr std::uint8_t kMaskedMarker[16] = {
    0x49 ^ kMarkerMask, 0x70 ^ kMarkerMask, 0x61 ^ kMarkerMask, 0x73 ^ kMarkerMask,
    0x74 ^ kMarkerMask, 0x65 ^ kMarkerMask, 0x72 ^ kMarkerMask, 0xB6 ^ kMarkerMask,
    0x7C ^ kMarkerMask, 0x9E ^ kMarkerMask, 0xB0 ^ kMarkerMask, 0x15 ^ kMarkerMask,
    0x3A ^ kMarkerMask, 0xC9 ^ kMarkerMask, 0x21 ^ kMarkerMask, 0x41 ^ kMarkerMask,
};
volatile std::uint8_t g_markerMask = kMarkerMask;
} // namespace

PayloadMarker GetPayloadMarker()
{
    PayloadMarker marker{};
    const std::uint8_t mask = g_markerMask;
    for (std::size_t i = 0; i < marker.size(); ++i)
        marker[i] = static_cast<std::uint8_t>(kMaskedMarker[i] ^ mask);
    return marker;
}

std::int64_t FindPayloadMarker(const std::uint8_t* data, std::size_t size,
                               const PayloadMarker& marker)
{
    const std::uint8_t* end = data + size;
    const std::uint8_t* found = std::search(data, end, marker.begin(), marker.end());
    return found == end ? -1 : static_cast<std::int64_t>(found - data);
}
