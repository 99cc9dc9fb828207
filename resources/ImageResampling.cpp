/*
 * Resamples RGBA pictures in two separable passes driven by per-axis tap lists. AxisTaps lists the
 * source pixels and weights each target column or row reads. ResampleRgba premultiplies colour by
 * alpha, applies the horizontal taps into a float buffer, applies the vertical taps, and divides
 * by alpha again. ScaleLength is a separate integer rounding for scaled lengths.
 */
#include "resources/ImageResampling.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>

namespace
{
// One source pixel that a target pixel reads along an axis, and the share it contributes.
struct Tap
{
    int source;
    double weight;
};

// For each target position along one axis, the source positions it reads and
// their weights (summing to 1).
std::vector<std::vector<Tap>> AxisTaps(int sourceLength, int targetLength)
{
    std::vector<std::vector<Tap>> taps(static_cast<std::size_t>(targetLength));
    // Source pixels per target pixel: below 1 when growing, above 1 when shrinking.
    const double ratio = static_cast<double>(sourceLength) / targetLength;
    for (int target = 0; target < targetLength; ++target)
    {
        std::vector<Tap>& out = taps[static_cast<std::size_t>(target)];
        if (targetLength == sourceLength)
            out.push_back({target, 1.0});
        else if (targetLength < sourceLength)
        {
            // The source interval [begin, end) this pixel covers, each source
            // pixel weighted by how much of it lies inside.
            const double begin = target * ratio;
            const double end = (target + 1) * ratio;
            // Example: 4 source to 3 target gives a ratio of 4/3. Target 1 covers [1.33, 2.67), so
            // sources 1 and 2 each cover 0.67 and each get weight 0.5.
            for (int source = static_cast<int>(begin); source < sourceLength && source < end; ++source)
            {
                const double covered = std::min<double>(end, source + 1) - std::max<double>(begin, source);
                if (covered > 0)
                    out.push_back({source, covered / ratio});
            }
        }
        else
        {
            // Pixel centres map onto pixel centres; beyond the outer centres
            // the edge pixel holds.
            const double centre = std::clamp((target + 0.5) * ratio - 0.5, 0.0, sourceLength - 1.0);
            // Example: 2 source to 4 target gives a ratio of 0.5. Target 1 maps to centre 0.25,
            // giving source 0 weight 0.75 and source 1 weight 0.25. Target 0 clamps to 0 and reads
            // source 0 alone.
            const int left = static_cast<int>(centre);
            const double fraction = centre - left;
            out.push_back({left, 1.0 - fraction});
            // At the clamped last centre the fraction is 0, so no tap reads past the edge.
            if (fraction > 0 && left + 1 < sourceLength)
                out.push_back({left + 1, fraction});
        }
    }
    return taps;
}

std::uint8_t ToByte(double value)
{
    // Rounds to the nearest integer and saturates at 0 and 255, so an overshoot cannot wrap.
    return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}
} // namespace

int ScaleLength(int length, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    const long long product = static_cast<long long>(length) * numerator;
    const bool negative = (product < 0) != (denominator < 0);
    // Adding half the denominator before the integer division rounds the magnitude half up, and
    // the sign is restored afterwards. Example: 3 * 3 / 2 gives (18 + 2) / 4 = 5; with a
    // denominator of -2 it gives -5.
    const long long magnitude = (std::llabs(product) * 2 + std::llabs(denominator)) / (2 * std::llabs(denominator));
    return static_cast<int>(negative ? -magnitude : magnitude);
}

RgbaImage ResampleRgba(const RgbaImage& source, int width, int height)
{
    // Every length reaching AxisTaps is therefore at least 1, so it never divides by zero.
    if (source.width <= 0 || source.height <= 0 || width <= 0 || height <= 0)
        return RgbaImage();
    if (width == source.width && height == source.height)
        return source;

    // Premultiplied: red, green and blue times alpha / 255, then alpha.
    const std::size_t sourcePixels = static_cast<std::size_t>(source.width) * source.height;
    std::vector<float> premultiplied(sourcePixels * 4);
    for (std::size_t i = 0; i < sourcePixels; ++i)
    {
        const std::uint8_t* in = &source.pixels[i * 4];
        // Premultiplying makes a transparent pixel contribute nothing to the colour sums.
        const float alpha = in[3];
        for (int channel = 0; channel < 3; ++channel)
            premultiplied[i * 4 + channel] = in[channel] * alpha / 255.0f;
        premultiplied[i * 4 + 3] = alpha;
    }

    // Across first (target width x source height), then down.
    const std::vector<std::vector<Tap>> across = AxisTaps(source.width, width);
    const std::vector<std::vector<Tap>> down = AxisTaps(source.height, height);
    // Result of the horizontal pass, kept in float so the vertical pass works on unrounded values.
    std::vector<float> rows(static_cast<std::size_t>(width) * source.height * 4);
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < width; ++x)
        {
            double sum[4] = {};
            for (const Tap& tap : across[static_cast<std::size_t>(x)])
            {
                const float* in = &premultiplied[(static_cast<std::size_t>(y) * source.width + tap.source) * 4];
                for (int channel = 0; channel < 4; ++channel)
                    sum[channel] += in[channel] * tap.weight;
            }
            float* out = &rows[(static_cast<std::size_t>(y) * width + x) * 4];
            for (int channel = 0; channel < 4; ++channel)
                out[channel] = static_cast<float>(sum[channel]);
        }

    RgbaImage target;
    target.width = width;
    target.height = height;
    target.pixels.resize(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            double sum[4] = {};
            for (const Tap& tap : down[static_cast<std::size_t>(y)])
            {
                const float* in = &rows[(static_cast<std::size_t>(tap.source) * width + x) * 4];
                for (int channel = 0; channel < 4; ++channel)
                    sum[channel] += in[channel] * tap.weight;
            }
            std::uint8_t* out = &target.pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            // Dividing by the blended alpha turns the premultiplied sums back into straight
            // colour; where no alpha remains, the colour is 0.
            const double alpha = sum[3];
            for (int channel = 0; channel < 3; ++channel)
                out[channel] = alpha > 0 ? ToByte(sum[channel] * 255.0 / alpha) : 0;
            out[3] = ToByte(alpha);
        }
    return target;
}
