/*
 * Decodes a PNG held in memory with libpng and converts it to the skin's BGR layout. DecodePng
 * checks the signature, sets up a reader that starts after those 8 bytes, and lets ReadRows decode
 * into a DecodeState. A libpng error longjmps back to the setjmp in ReadRows, which then returns
 * false. Only after the libpng structures are destroyed does ConvertRows turn the samples into
 * colour bytes and, for 8-bit RGBA, the inverted-alpha mask.
 */
#include "resources/PngDecoder.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace
{
struct MemoryReader
{
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position;
};

// libpng's read callback: copies the next bytes from the buffer and advances the position.
void ReadFromMemory(png_structp png, png_bytep out, png_size_t length)
{
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    // The position never exceeds the size, so the subtraction cannot wrap. Truncated data raises a
    // libpng error that ends the decode.
    if (length > reader->size - reader->position)
        png_error(png, "read past the end of the image data");
    std::memcpy(out, reader->data + reader->position, length);
    reader->position += length;
}

// Warnings are dropped, while errors still go to libpng's default handler, which jumps to the
// setjmp in ReadRows.
void IgnoreWarning(png_structp, png_const_charp) {}

// What survives a libpng error: set up before setjmp, reached only through
// a pointer afterwards.
struct DecodeState
{
    std::vector<std::uint8_t> pixels;
    std::vector<png_bytep> rows;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colourType = 0;
    std::size_t rowBytes = 0;
    std::vector<png_color> palette;
};

bool ReadRows(png_structp png, png_infop info, DecodeState* const state)
{
    // Nonzero only when a libpng error has jumped back here; everything read so far lives in
    // *state.
    if (setjmp(png_jmpbuf(png)))
        return false;
    // DecodePng has already checked the signature, and the reader starts at offset 8.
    png_set_sig_bytes(png, 8);
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    png_read_info(png, info);
    state->width = png_get_image_width(png, info);
    state->height = png_get_image_height(png, info);
    state->bitDepth = png_get_bit_depth(png, info);
    state->colourType = png_get_color_type(png, info);
    // Multiplied in 64 bits, so two sides within the side limit cannot overflow. Depths below 8
    // are refused because ConvertRows reads whole bytes.
    if (static_cast<std::int64_t>(state->width) * state->height > kMaxImagePixels || state->bitDepth < 8)
        return false;
    state->rowBytes = png_get_rowbytes(png, info);
    state->pixels.resize(state->rowBytes * state->height);
    state->rows.resize(state->height);
    for (png_uint_32 y = 0; y < state->height; ++y)
        state->rows[y] = state->pixels.data() + y * state->rowBytes;
    png_read_image(png, state->rows.data());
    png_read_end(png, nullptr);
    png_colorp palette = nullptr;
    int entries = 0;
    if (state->colourType == PNG_COLOR_TYPE_PALETTE && png_get_PLTE(png, info, &palette, &entries))
        state->palette.assign(palette, palette + entries);
    return true;
}

// One pixel's blue, green, red (and mask) from the decoded samples.
void ConvertRows(const DecodeState& state, DecodedImage& image)
{
    const int sampleBytes = state.bitDepth / 8;
    const bool rgb = state.colourType == PNG_COLOR_TYPE_RGB || state.colourType == PNG_COLOR_TYPE_RGBA;
    const int channels = state.colourType == PNG_COLOR_TYPE_RGBA         ? 4
                         : state.colourType == PNG_COLOR_TYPE_RGB        ? 3
                         : state.colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                         : 1;
    // 16-bit RGBA gets colour but no mask.
    const bool withMask = state.colourType == PNG_COLOR_TYPE_RGBA && state.bitDepth == 8;
    const std::size_t pixelBytes = static_cast<std::size_t>(channels) * sampleBytes;
    image.colour.resize(static_cast<std::size_t>(image.width) * image.height * 3);
    if (withMask)
        image.mask.resize(image.colour.size());
    std::size_t out = 0;
    for (png_uint_32 y = 0; y < state.height; ++y)
    {
        const std::uint8_t* in = state.rows[y];
        for (png_uint_32 x = 0; x < state.width; ++x, in += pixelBytes, out += 3)
        {
            // Palette pixels look up the palette. Grey and grey-with-alpha pixels copy the grey
            // sample into all three bytes and leave alpha unused.
            std::uint8_t red, green, blue;
            if (rgb)
            {
                // The high byte of each sample.
                red = in[0];
                // PNG samples are big-endian, so with 16 bits the first byte of each sample is its
                // high byte.
                green = in[sampleBytes];
                blue = in[2 * sampleBytes];
            }
            else if (state.colourType == PNG_COLOR_TYPE_PALETTE)
            {
                // An index past the palette's end gives black.
                const png_color entry = in[0] < state.palette.size() ? state.palette[in[0]] : png_color{0, 0, 0};
                red = entry.red;
                green = entry.green;
                blue = entry.blue;
            }
            else
                red = green = blue = in[0];
            image.colour[out] = blue;
            image.colour[out + 1] = green;
            image.colour[out + 2] = red;
            if (withMask)
            {
                // 0 for an opaque pixel, 255 for a fully transparent one.
                const std::uint8_t inverse = static_cast<std::uint8_t>(255 - in[3]);
                image.mask[out] = image.mask[out + 1] = image.mask[out + 2] = inverse;
            }
        }
    }
}
} // namespace

bool DecodePng(const std::uint8_t* data, std::size_t size, DecodedImage& image)
{
    // Reset first, so every false return leaves an empty image.
    image = DecodedImage();
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, &IgnoreWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    MemoryReader reader{data, size, 8};
    DecodeState state;
    bool decoded = false;
    if (info)
    {
        png_set_read_fn(png, &reader, &ReadFromMemory);
        decoded = ReadRows(png, info, &state);
    }
    // info is passed only when it was created.
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    // A decode that reports no pixels is refused too.
    if (!decoded || state.width == 0 || state.height == 0)
        return false;
    image.width = static_cast<int>(state.width);
    image.height = static_cast<int>(state.height);
    ConvertRows(state, image);
    return true;
}
