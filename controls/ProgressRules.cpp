#include "controls/ProgressRules.h"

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
    const double share = (static_cast<double>(value) / range + static_cast<double>(completed)) / packages;
    return static_cast<unsigned>(std::floor(share * 1000.0));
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
