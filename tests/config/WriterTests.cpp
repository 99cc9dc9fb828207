#include "tests/config/ConfigFixtures.h"

#include <gtest/gtest.h>

namespace
{
const wchar_t kRich[] =
    L"[GENERAL]\n"
    L"CONFIGFILEVERSION=1.0\n"
    L"TARGETFOLDER=C:\\Program Files\\Example\n"
    L"MANUFACTURER=Example Corp\n"
    L"MAINPACKAGE=PKG5\n"
    L"ADDONPACKAGES=PKG7\n"
    L"THIRDPARTYPACKAGES=PKG9\n"
    L"SILENTMODE=SG\n"
    L"SHOWSPLASH=1\n"
    L"LOGGINGSTRING=/L+i\n"
    L"LANGUAGES=1033,1031\n"
    L"DEFAULTLANGUAGE=1033\n"
    L"TEASERSHOWTYPE=RECURRING\n"
    L"TEASERRECURRINGPERIOD=7\n"
    L"FONT=DejaVu Sans\n"
    L"FONTFILE=DejaVuSans.ttf\n"
    L"TEXTCOLOR=10,20,30\n"
    L"DIMMEDTEXTCOLOR=128,128,128\n"
    L"CUSTOMACTIONPRE=pre.exe\n"
    L"CUSTOMACTIONPOST=post.exe /x\n"
    L"HELPURL=http://help.example\n"
    L"COMMONCUSTOMOPTIONS=REBOOT=ReallySuppress\n"
    L"EULAFILEPREFIX=Eula_\n"
    L"EULAFILEFORMAT=.rtf\n"
    L"REINSTALLMODE=vomus\n"
    L"[WEB UPDATE]\n"
    L"SERVER=updates.example\n"
    L"FILENAME=setup.exe\n"
    L"TIMEOUT=20\n"
    L"[AUTOSTART]\n"
    L"COMPONENTGUID={11111111-0000-0000-0000-000000000001}\n"
    L"PRODUCTGUID={22222222-0000-0000-0000-000000000002}\n"
    L"COMMANDLINE=/tray\n"
    L"INCLUDEINREBOOT=1\n"
    L"[TEASER]\n"
    L"GRAPHICID=3\n"
    L"GRAPHICID_RTL=4\n"
    L"TEXTID=40100\n"
    L"FONTCOLOR=1,1,1\n"
    L"[BLOCKING PRODUCT]\n"
    L"UPGRADECODE={33333333-0000-0000-0000-000000000003}\n"
    L"VERSIONMAX=2.0\n"
    L"AFFECTEDPKGS=PKG5\n"
    L"[REQUIRED PRODUCT]\n"
    L"UPGRADECODE={44444444-0000-0000-0000-000000000004}\n"
    L"VERSIONMIN=1.0\n"
    L"[PKG9]\n"
    L"PACKAGENAME=driver.exe\n"
    L"PACKAGETYPE=EXE\n"
    L"PACKAGEDIRECTORY=Driver\n"
    L"EXETIMEOUT=5000\n"
    L"WAITFORWINDOW=Driver Setup\n"
    L"[PKG5]\n"
    L"PACKAGENAME=Main.msi\n"
    L"PACKAGETYPE=MSI\n"
    L"PACKAGEDIRECTORY=Main\n"
    L"VERSION=2.1.14\n"
    L"BACKWARDCOMPATIBLETOVERSION=2.0\n"
    L"UPGRADECODE={55555555-0000-0000-0000-000000000005}\n"
    L"PRODUCTGUID={66666666-0000-0000-0000-000000000006}\n"
    L"LANGFILEPREFIX=Main_\n"
    L"ICONFILE=main.png\n"
    L"PKGLANGUAGES=1033,1031\n"
    L"UNINSTALLMODE=IF_SAME_VERSION\n"
    L"REQUIREDDISKSPACE=12345\n"
    L"CUSTOMACTIONPREPKG=prepkg.exe\n"
    L"CUSTOMACTIONPOSTPKG=postpkg.exe\n"
    L"TARGETSYSTEM=64\n"
    L"TARGETOSS=win7,winvista\n"
    L"CUSTOMOPTIONS=ADDLOCAL=ALL\n"
    L"TRANSFORMSREQUIRED=1\n"
    L"REPAIR=0\n"
    L"FAILEDINSTALLATIONIGNORED=1\n"
    L"REQUIREREBOOT=1\n"
    L"[VARIANT5-1]\n"
    L"SELECTINGLANGUAGES=1031\n"
    L"SELECTINGOSS=winxp\n"
    L"VARIANTNAME=Main_de.msi\n"
    L"VARIANTTYPE=MSI\n"
    L"VARIANTDIRECTORY=Main_de\n"
    L"REQUIREDDISKSPACE=0\n"
    L"TRANSFORMSREQUIRED=0\n"
    L"[PKG7]\n"
    L"PACKAGENAME=AddOn.msi\n"
    L"PACKAGETYPE=MSI\n"
    L"PACKAGEDIRECTORY=AddOn\n"
    L"VERSION=1.0\n"
    L"PRODUCTGUID={77777777-0000-0000-0000-000000000007}\n"
    L"[_INTERNAL]\n"
    L"_INSTALLSOURCE=D:\\\n";
} // namespace

TEST(ConfigurationWriter, RoundTripIsStable)
{
    ReadConfig first(kRich);
    const std::wstring written = first.config.WriteConfiguration();
    ReadConfig second(written);
    EXPECT_EQ(second.config.WriteConfiguration(), written) << "read, write, read again: the same model";

    // Spot checks that the written form carries the model, not just itself.
    const CConfiguration& c = second.config;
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
    const std::wstring written = read.config.WriteConfiguration();
    EXPECT_NE(written.find(L"MAINPACKAGE=PKG2\n"), std::wstring::npos) << written;
    EXPECT_NE(written.find(L"[PKG1]\nPACKAGENAME=two\n"), std::wstring::npos) << written;
    EXPECT_NE(written.find(L"[PKG2]\nPACKAGENAME=five\n"), std::wstring::npos) << written;
    EXPECT_NE(written.find(L"AFFECTEDPKGS=PKG2\n"), std::wstring::npos) << written;
    EXPECT_NE(written.find(L"[VARIANT2-1]\n"), std::wstring::npos) << written;
    EXPECT_NE(written.find(L"CONFIGFILEVERSION=2.0\n"), std::wstring::npos);
    EXPECT_EQ(written.find(L"[_INTERNAL]"), std::wstring::npos) << "no install source, no section";
    EXPECT_EQ(written.find(L"[CUSTOM]"), std::wstring::npos);
    EXPECT_EQ(written.find(L"[WEB UPDATE]"), std::wstring::npos);
    // Sections are closed by an empty line; every line ends with LF alone.
    EXPECT_NE(written.find(L"\n\n[BLOCKING PRODUCT]\n"), std::wstring::npos);
    EXPECT_EQ(written.find(L'\r'), std::wstring::npos);
}
