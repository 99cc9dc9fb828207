/*
 * Arithmetic with no shared state: the main row's combined per mille, where a bar returns to
 * during rollback and how it gets there, percentages and their text, and the cancel step that a
 * report triggers.
 */
#include "controls/ProgressRules.h"

#include <algorithm>
#include <cmath>

namespace ProgressRules
{
namespace
{
constexpr int kLockPerMille = 900;
constexpr int kEnablePercent = 5;
} // namespace

unsigned CombinedValue(unsigned value, unsigned range, std::size_t completed, std::size_t packages)
{
    if (range == 0 || packages == 0)
        return value;
    // 250 of 500 with 1 of 4 packages done gives (0.5 + 1) / 4 = 0.375, so 375.
    const double share = (static_cast<double>(value) / range + static_cast<double>(completed)) / packages;
    return static_cast<unsigned>(std::floor(share * 1000.0));
}

unsigned UndoTarget(unsigned position, unsigned range, bool mainRow, std::size_t packages)
{
    if (!mainRow || packages == 0 || range == 0)
        return 0;
    // How many packages' shares the bar shows, the last one begun counted
    // whole (a little under a boundary, as rounding leaves it, counts as on it).
    const double shares = static_cast<double>(position) * packages / range;
    // With range 1000 and 4 packages, position 600 gives 2.4 shares, so 3 are shown and the target
    // is 500. Position 501 gives 2.004, which is within 0.05 of 2, so 2 are shown and the target
    // is 250.
    const double shown = std::ceil(shares - 0.05);
    if (shown <= 1.0)
        return 0;
    return static_cast<unsigned>(std::floor((shown - 1.0) * range / packages));
}

unsigned UndoPosition(unsigned from, unsigned to, unsigned value, unsigned valueRange)
{
    if (to >= from || valueRange == 0)
        return from;
    const unsigned long long done = std::min(value, valueRange);
    // Going from 600 to 500 with 30 of 100 reported gives 570; clamping the value keeps the bar
    // from passing the target.
    return from - static_cast<unsigned>((from - to) * done / valueRange);
}

int Percent(unsigned position, unsigned range)
{
    return range == 0 ? 0 : static_cast<int>(static_cast<unsigned long long>(position) * 100 / range);
}

int PerMille(unsigned position, unsigned range)
{
    return range == 0 ? 0 : static_cast<int>(static_cast<unsigned long long>(position) * 1000 / range);
}

std::wstring PercentText(int percent, bool signFirst)
{
    const std::wstring number = std::to_wstring(percent);
    return signFirst ? L"% " + number : number + L" %";
}

CancelStep CancelStepFor(bool locked, int perMille, int percent)
{
    if (locked)
        return CancelStep::Leave;
    if (perMille >= kLockPerMille)
        return CancelStep::Lock;
    return percent > kEnablePercent ? CancelStep::Enable : CancelStep::Leave;
}
} // namespace ProgressRules
