/*
 * Tests WriteConfiguration. Reading what it writes and writing again must give the same text, and
 * the written form must carry the model's values. Packages are renumbered by list position, and
 * every reference to a package number follows the new numbers. The tests also check the layout: a
 * version line, sections left out when empty, a blank line before each section header, and LF-only
 * line ends.
 */
#include "tests/config/ConfigFixtures.h"
#include "tests/config/SampleConfigurations.h"

#include <gtest/gtest.h>

TEST(ConfigurationWriter, RoundTripIsStable)
{
    // Both samples must reach a fixed point after a single write.
    for (const wchar_t* text : {kSample, kRich})
    {
        ReadConfig first(text);
        const std::wstring written = first.config.WriteConfiguration();
        ReadConfig second(written);
        EXPECT_EQ(second.config.WriteConfiguration(), written) << "read, write, read again: the same model";
    }

    ReadConfig first(kRich);
    const std::wstring written = first.config.WriteConfiguration();
    ReadConfig second(written);

    // Spot checks that the written form carries the model, not just itself.
    const CConfiguration& c = second.config;
    // The checks run on the second read, so they show that the written text carries each value.
    ASSERT_EQ(c.GetPackageCount(), 3u);
    const CPackage& main = *second.Package(0);
    EXPECT_EQ(main.kind, PackageKind::Main);
    EXPECT_EQ(main.number, 1) << "packages are renumbered by position";
    EXPECT_EQ(main.version, L"2.1.14");
    EXPECT_EQ(main.targetOss, (1u << Icf::WinVista) | (1u << Icf::Win7));
    EXPECT_FALSE(main.repair);
    EXPECT_TRUE(main.requireReboot);
    EXPECT_EQ(main.preActions.size(), 1u);
    ASSERT_EQ(main.variants.size(), 1u);
    EXPECT_EQ(*main.variants[0]->requiredDiskSpace, 0) << "an override of 0 is still present";
    EXPECT_EQ(*main.variants[0]->transformsRequired, false);
    EXPECT_EQ(second.Package(1)->kind, PackageKind::AddOn);
    EXPECT_EQ(second.Package(2)->kind, PackageKind::External);
    EXPECT_EQ(second.Package(2)->exeTimeoutMs, 5000 * 1000);
    EXPECT_EQ(second.Package(2)->waitForWindow, L"Driver Setup");
    ASSERT_EQ(main.blockingRules.size(), 1u);
    EXPECT_EQ(main.blockingRules[0]->versionMax, L"2.0");
    EXPECT_TRUE(second.Package(1)->blockingRules.empty());
    EXPECT_EQ(second.Package(1)->requiredRules.size(), 1u);
    EXPECT_EQ(c.GetLogMode().attributes, 1u);
    EXPECT_EQ(c.GetEulaFileFormat(), L".rtf");
    EXPECT_EQ(c.General().dimmedTextColor, RGB(128, 128, 128));
    EXPECT_EQ(c.WebUpdate().timeout, 20);
    EXPECT_EQ(c.GetInstallSource(), L"D:\\");
}

TEST(ConfigurationWriter, RenumbersPackagesAndReferences)
{
    ReadConfig read(L"[GENERAL]\nMAINPACKAGE=PKG5\n[BLOCKING PRODUCT]\nUPGRADECODE={B}\nAFFECTEDPKGS=PKG5\n"
                    L"[PKG2]\nPACKAGENAME=two\n[PKG5]\nPACKAGENAME=five\n[VARIANT5-3]\nVARIANTNAME=v\n");
    // PKG2 and PKG5 become PKG1 and PKG2 by position; MAINPACKAGE, AFFECTEDPKGS and the variant
    // header follow, so variant 3 of package 5 becomes VARIANT2-1.
    const std::wstring written = read.config.WriteConfiguration();
    EXPECT_NE(written.find(L"MAINPACKAGE=PKG2\n"), std::wstring::npos) << written;
    EXPECT_NE(written.find(L"[PKG1]\nPACKAGENAME=two\n"), std::wstring::npos) << written;
    EXPECT_NE(written.find(L"[PKG2]\nPACKAGENAME=five\n"), std::wstring::npos) << written;
    EXPECT_NE(written.find(L"AFFECTEDPKGS=PKG2\n"), std::wstring::npos) << written;
    EXPECT_NE(written.find(L"[VARIANT2-1]\n"), std::wstring::npos) << written;
    EXPECT_NE(written.find(L"CONFIGFILEVERSION=2.0\n"), std::wstring::npos);
    // A section with nothing to write is left out entirely.
    EXPECT_EQ(written.find(L"[_INTERNAL]"), std::wstring::npos) << "no install source, no section";
    EXPECT_EQ(written.find(L"[CUSTOM]"), std::wstring::npos);
    EXPECT_EQ(written.find(L"[WEB UPDATE]"), std::wstring::npos);
    // Sections are closed by an empty line; every line ends with LF alone.
    EXPECT_NE(written.find(L"\n\n[BLOCKING PRODUCT]\n"), std::wstring::npos);
    EXPECT_EQ(written.find(L'\r'), std::wstring::npos);
}
