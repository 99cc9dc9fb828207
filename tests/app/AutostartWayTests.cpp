#include "app/AutostartWay.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

namespace
{
std::string Narrow(const wchar_t* text) { return std::string(text, text + std::wcslen(text)); }
} // namespace

TEST(AutostartWay, AnElevatedSetupStartsProgramsOnlyWithTheDesktopShellsRights)
{
    constexpr bool T = true;
    constexpr bool F = false;
    const auto as = AutostartWay::AsSetup;
    const auto shell = AutostartWay::WithShellToken;
    const auto none = AutostartWay::NotStarted;
    const struct
    {
        // elevated, kept apart, shell window, shell is setup, token taken, shell elevated
        AutostartFacts facts;
        AutostartWay way;
        const char* how;
    } cases[] = {
        // Not elevated: the setup has no more rights than its user.
        {{F, T, F, F, F, F}, as, "not elevated"},
        {{F, F, T, T, T, T}, as, "not elevated"}, // nothing after elevation counts
        // Wine: every process, the shell included, reads as elevated.
        {{T, F, F, F, F, F}, as, "(Wine)"},
        {{T, T, T, F, T, F}, shell, "desktop shell's rights"},
        // No unelevated rights to be had: nothing starts.
        {{T, T, F, F, F, F}, none, "no desktop shell runs"},
        {{T, T, F, F, T, F}, none, "no desktop shell runs"},
        {{T, T, T, T, T, F}, none, "the desktop shell itself"},
        {{T, T, T, F, F, F}, none, "cannot take the desktop shell's rights"},
        // An elevated shell: its user has those rights already.
        {{T, T, T, F, T, T}, shell, "elevated too"},
    };
    for (const auto& c : cases)
    {
        const AutostartFacts& f = c.facts;
        SCOPED_TRACE(testing::Message() << f.setupElevated << f.rightsKeptApart << f.shellWindowFound << f.shellIsSetup
                                        << f.shellTokenTaken << f.shellElevated);
        const AutostartChoice choice = ChooseAutostartWay(f);
        EXPECT_EQ(static_cast<int>(choice.way), static_cast<int>(c.way));
        EXPECT_NE(Narrow(choice.how).find(c.how), std::string::npos) << Narrow(choice.how);
    }
}
