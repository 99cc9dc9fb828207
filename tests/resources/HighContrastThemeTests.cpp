// Whether the setup takes a high-contrast theme's colours: the system's
// answer, unless a tester asks otherwise.
#include "resources/HighContrastTheme.h"

#include <gtest/gtest.h>

TEST(HighContrastTheme, FollowsTheSystemUnlessATesterAsks)
{
    using HighContrastTheme::Signals;
    const struct
    {
        Signals signals;
        bool on;
    } cases[] = {
        {{true, HCF_HIGHCONTRASTON | HCF_AVAILABLE, L""}, true},
        {{true, HCF_AVAILABLE, L""}, false},
        {{true, 0, L""}, false},
        {{false, HCF_HIGHCONTRASTON, L""}, false}, // a failed question is no answer
        {{false, 0, L"1"}, true},
        {{true, HCF_AVAILABLE, L"1"}, true},
        {{true, HCF_HIGHCONTRASTON, L"0"}, false},
        {{true, HCF_HIGHCONTRASTON, L"yes"}, true}, // anything else leaves it to the system
        {{true, 0, L"on"}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HighContrastTheme::Decide(c.signals), c.on)
            << "answered " << c.signals.answered << ", flags " << c.signals.flags << ", asked \""
            << std::string(c.signals.asked.begin(), c.signals.asked.end()) << "\"";
}

TEST(HighContrastTheme, ReadsTheVariable)
{
    ASSERT_TRUE(::SetEnvironmentVariableW(HighContrastTheme::kVariable, L"1"));
    EXPECT_TRUE(HighContrastTheme::On());
    ASSERT_TRUE(::SetEnvironmentVariableW(HighContrastTheme::kVariable, L"0"));
    EXPECT_FALSE(HighContrastTheme::On());
    ::SetEnvironmentVariableW(HighContrastTheme::kVariable, nullptr);
}
