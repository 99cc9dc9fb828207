/*
 * Tests reading a configuration into a CConfiguration. Each test builds a ReadConfig from text, or
 * passes raw bytes to ReadConfiguration, then checks the model through the getters, the package
 * list and WriteConfiguration. The tests pin down several reading rules: how keys match, how
 * section order and repeated sections take effect, and how package kinds are assigned and ordered
 * at the end of the read. They also pin down the product-code check reported as usable, and show
 * that damaged or oddly encoded input still yields a model that writes. Two tests exercise the
 * snapshot and exclusion calls that later filter the package list.
 */
#include "tests/config/ConfigFixtures.h"
#include "tests/config/SampleConfigurations.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

namespace
{
// Collects each package's number in list order, so one expectation can compare the whole order;
// Package(i) is read for every index below GetPackageCount.
std::vector<long> Numbers(const ReadConfig& read)
{
    std::vector<long> numbers;
    for (size_t i = 0; i < read.config.GetPackageCount(); ++i)
        numbers.push_back(read.Package(i)->number);
    return numbers;
}

} // namespace

TEST(ConfigurationReader, SampleModel)
{
    ReadConfig read(kSample);
    const CConfiguration& c = read.config;
    EXPECT_EQ(c.GetManufacturer(), L"Example Corp");
    EXPECT_EQ(c.General().languages, (std::vector<long>{1033, 1031, 1036})) << "each LANGUAGES line adds";
    EXPECT_EQ(c.GetLogMode().mode, 0x1FDFu);
    EXPECT_EQ(c.GetEulaFileFormat(), L".rtf");
    EXPECT_EQ(c.GetCaptionTextColor(), RGB(1, 2, 3));
    EXPECT_EQ(c.GetTextColor(), RGB(0, 0, 0));
    EXPECT_EQ(c.GetListSelectedBackgroundColor(), RGB(229, 229, 229));
    ASSERT_EQ(c.GetPreActionCount(), 2u);
    CCustomAction action;
    // GetPreAction takes a zero-based index: index 1 is the second of the two actions, and index
    // 2, one past the count, returns false.
    ASSERT_TRUE(c.GetPreAction(1, action));
    EXPECT_EQ(action.command, L"pre2.exe /q");
    EXPECT_TRUE(action.second.empty());
    EXPECT_FALSE(c.GetPreAction(2, action));

    // Kinds and the end-of-read order: Main and Standard, then AddOn, then External.
    EXPECT_EQ(Numbers(read), (std::vector<long>{2, 3, 4, 1}));
    // GetMainPackageIndex is a position in the read list, not a package number: the main package
    // has number 3 here and sits at index 1.
    EXPECT_EQ(c.GetMainPackageIndex(), 1u);
    EXPECT_EQ(read.Package(0)->kind, PackageKind::Standard);
    EXPECT_EQ(read.Package(1)->kind, PackageKind::Main);
    EXPECT_EQ(read.Package(2)->kind, PackageKind::AddOn);
    EXPECT_EQ(read.Package(3)->kind, PackageKind::External);
    // Of the four packages, the Standard at 0 and the Main at 1 are counted; ListAddOnPackages
    // returns list indexes, here only 2.
    EXPECT_EQ(c.CountMainAndStandardPackages(), 2u);
    EXPECT_EQ(c.ListAddOnPackages(), (std::vector<size_t>{2}));

    const CPackage& main = *read.Package(1);
    EXPECT_EQ(main.version, L"1.2.3") << "a key ending in a blank matches nothing";
    EXPECT_EQ(main.type, PackageType::None) << "choices are case-sensitive";
    EXPECT_EQ(main.uninstallMode, UninstallMode::IfSameVersion);
    // targetOss is a bit mask with one bit per Icf operating-system value, each shifted by that
    // value.
    EXPECT_EQ(main.targetOss, (1u << Icf::WinXP) | (1u << Icf::WinVista) | (1u << Icf::Win7));
    EXPECT_EQ(main.iconFile, L"icon.png") << "keys under an unknown header belong to the section before";
    // Only one variant of the main package is kept, numbered 2; its time-out is held in
    // milliseconds and the optional disk space stays unset.
    ASSERT_EQ(main.variants.size(), 1u);
    EXPECT_EQ(main.variants[0]->name, L"second");
    EXPECT_EQ(main.variants[0]->number, 2);
    EXPECT_EQ(*main.variants[0]->exeTimeoutMs, 7000);
    EXPECT_FALSE(main.variants[0]->requiredDiskSpace.has_value());

    EXPECT_EQ(read.Package(0)->uninstallMode, UninstallMode::No) << "'always' in lower case is NO";
    // Time-outs are stored in milliseconds, so the expectations are written as seconds times 1000;
    // a package without a time-out gets 600 seconds.
    EXPECT_EQ(read.Package(3)->exeTimeoutMs, 5000 * 1000);
    EXPECT_EQ(read.Package(0)->exeTimeoutMs, 600 * 1000) << "default time-out";
    EXPECT_EQ(read.Package(2)->productCode, L"{CCCCCCCC-0000-0000-0000-000000000003}");

    // Rules apply to the PKG sections after them (and only the named ones).
    ASSERT_EQ(c.BlockingRules().size(), 1u);
    ASSERT_EQ(c.RequiredRules().size(), 1u);
    // Packages hold plain pointers into the configuration's rule lists, so the checks below
    // compare addresses, not rule contents.
    CProductRule* blocking = c.BlockingRules()[0].get();
    CProductRule* required = c.RequiredRules()[0].get();
    EXPECT_EQ(blocking->upgradeCode, L"{AAAAAAAA-0000-0000-0000-000000000001}");
    // The value keeps its trailing blank, so values are not trimmed the way a trailing blank in a
    // key is treated.
    EXPECT_EQ(required->versionMin, L"1.0 ");
    EXPECT_TRUE(required->versionMax.empty());
    // The one blocking rule reaches all four packages, while the required rule reaches only the
    // add-on at index 2.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(read.Package(i)->blockingRules, std::vector<CProductRule*>{blocking}) << i;
    EXPECT_TRUE(read.Package(1)->requiredRules.empty());
    EXPECT_EQ(read.Package(2)->requiredRules, std::vector<CProductRule*>{required});
}

TEST(ConfigurationReader, LineEndsAndLongLines)
{
    const std::wstring text = L"[GENERAL]\nMANUFACTURER=Maker\n[PKG1]\nPACKAGENAME=a.msi\n";
    ReadConfig lf(text);
    ReadConfig crlf(text, true);
    // The two reads differ only in the flag passed as ReadConfig's second argument; both must
    // write the same model.
    EXPECT_EQ(lf.config.WriteConfiguration(), crlf.config.WriteConfiguration());
    EXPECT_EQ(crlf.config.GetManufacturer(), L"Maker");

    // A line longer than 259 characters is split; the rest reads as a line of
    // its own, so a key hidden there is still found.
    const std::wstring longLine = L"HELPURL=" + std::wstring(251, L'x') + L"MANUFACTURER=Tail";
    // HELPURL= is 8 characters and the x's are 251, so the first part is exactly 259 long and
    // MANUFACTURER=Tail starts the next part.
    ReadConfig split(L"[GENERAL]\n" + longLine + L"\n");
    EXPECT_EQ(split.config.General().helpUrl, std::wstring(251, L'x'));
    EXPECT_EQ(split.config.GetManufacturer(), L"Tail");

    // A lone CR ends the line and swallows the next code unit.
    ReadConfig cr(L"[GENERAL]\rXMANUFACTURER=Old Mac\r");
    // Without the swallowed X, the key would read as XMANUFACTURER and match nothing.
    EXPECT_EQ(cr.config.GetManufacturer(), L"Old Mac");
}

TEST(ConfigurationReader, InstallerPackagesNeedAProductCode)
{
    // Each case gives a configuration, whether ReadConfig reports it usable, and how many packages
    // the list holds afterwards.
    struct Case
    {
        const char* what;
        const wchar_t* configuration;
        bool usable;
        size_t packages;
    };
    // Usable requires a product code on every Main, Standard and AddOn package, whatever the
    // package type; an External package is excused, unless it is the only one and so becomes Main.
    const Case cases[] = {
        {"no package", L"[GENERAL]\nMANUFACTURER=x\n", true, 0},
        {"main package with product code", L"[PKG1]\nPACKAGENAME=a.msi\nPRODUCTGUID={A}\n", true, 1},
        {"main package without product code", L"[PKG1]\nPACKAGENAME=a.msi\nPACKAGETYPE=MSI\n", false, 1},
        {"standard package without product code",
         L"[PKG1]\nPACKAGENAME=a.msi\nPRODUCTGUID={A}\n[PKG2]\nPACKAGENAME=b.msi\n", false, 2},
        {"add-on without product code",
         L"[GENERAL]\nADDONPACKAGES=PKG2\n[PKG1]\nPACKAGENAME=a.msi\nPRODUCTGUID={A}\n[PKG2]\nPACKAGENAME=b.msi\n",
         false, 2},
        {"a program of the standard kind is no exception",
         L"[PKG1]\nPACKAGENAME=a.msi\nPRODUCTGUID={A}\n[PKG2]\nPACKAGENAME=b.exe\nPACKAGETYPE=EXE\n", false, 2},
        {"external program without product code",
         L"[GENERAL]\nTHIRDPARTYPACKAGES=PKG2\n[PKG1]\nPACKAGENAME=a.msi\nPRODUCTGUID={A}\n"
         L"[PKG2]\nPACKAGENAME=b.exe\nPACKAGETYPE=EXE\n",
         true, 2},
        {"the only package, named external, becomes the main one and needs one",
         L"[GENERAL]\nTHIRDPARTYPACKAGES=PKG1\n[PKG1]\nPACKAGENAME=b.exe\nPACKAGETYPE=EXE\n", false, 1},
    };
    for (const Case& c : cases)
    {
        // SCOPED_TRACE prints the case name with any failure raised inside this pass of the loop.
        SCOPED_TRACE(c.what);
        ReadConfig read(c.configuration);
        EXPECT_EQ(read.usable, c.usable);
        EXPECT_EQ(read.config.GetPackageCount(), c.packages) << "what was read stays in place";
    }
}

TEST(ConfigurationReader, TheSampleProductConfigurationIsUsable)
{
    // Copied beside this program by the build, as the plain ASCII source the
    // payload's UTF-16 file is made from.
    wchar_t program[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, program, MAX_PATH);
    std::wstring path(program);
    // Keeps the program path up to and including the last backslash, then appends the file name.
    path = path.substr(0, path.find_last_of(L'\\') + 1) + L"SampleProduct.icf";
    const std::string source = TestFiles::ReadBytes(path);
    ASSERT_FALSE(source.empty()) << testing::PrintToString(path);
    // Each byte becomes one wide character, which leaves ASCII text unchanged.
    ReadConfig read(std::wstring(source.begin(), source.end()), true);
    EXPECT_TRUE(read.usable);
    EXPECT_EQ(read.config.GetPackageCount(), 4u);
    EXPECT_EQ(read.config.CountExternalPackages(), 1u);
}

TEST(ConfigurationReader, DamagedInputNeverFails)
{
    // Hand-made bad starts: no bytes, a lone byte, a UTF-16 LE mark with no text, with an odd
    // count, and cut inside a header.
    std::vector<std::vector<std::uint8_t>> inputs = {
        {},
        {0xFF},
        {0xFF, 0xFE},
        {0xFF, 0xFE, '['},                  // odd byte count
        {0xFF, 0xFE, '[', 0, 'P', 0, 'K'},  // truncated in a header
    };
    std::vector<std::uint8_t> full = IcfBytes(kSample);
    // Cuts the encoded sample every 37 bytes, so the cuts land at many places, inside characters
    // and headers as well as between lines.
    for (size_t cut = 0; cut < full.size(); cut += 37)
        inputs.emplace_back(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
    std::vector<std::uint8_t> noise(5000);
    // A fixed seed makes the noise bytes the same on every run, so a failure can be repeated.
    std::uint32_t state = 12345;
    for (auto& byte : noise)
    {
        state = state * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(state >> 16);
    }
    inputs.push_back(noise);
    // Eleven thousand characters without a line end.
    inputs.push_back(IcfBytes(L"[GENERAL]\nHELPURL=" + std::wstring(11000, L'y')));
    // The only check is that writing still yields a GENERAL section; reading must not crash or
    // throw, whatever it keeps of the input.
    for (const auto& input : inputs)
    {
        CPayloadExtractor extractor;
        CConfiguration config(extractor);
        config.ReadConfiguration(input);
        const std::wstring written = config.WriteConfiguration();
        EXPECT_NE(written.find(L"[GENERAL]"), std::wstring::npos);
    }
}

TEST(ConfigurationReader, EveryEncodingGivesTheSameModel)
{
    // Text beyond ASCII in values, a four-byte UTF-8 sequence among them.
    const std::wstring text = std::wstring(kSample) + L"[PKG9]\nPACKAGENAME=\u00DCn\u00EFcode \u20AC \xD83D\xDE00.msi\n"
                                                     L"PRODUCTGUID={90000000-0000-0000-0000-000000000009}\n";
    // The reference reads the plain text; every encoded form must then report the same usable
    // result and write the same text.
    ReadConfig reference(text, true);
    const std::wstring expected = reference.config.WriteConfiguration();
    // Checks that the reference kept the non-ASCII name with its surrogate pair, so the comparison
    // below is not between two models that both lost it.
    ASSERT_NE(expected.find(L"PACKAGENAME=\u00DCn\u00EFcode \u20AC \xD83D\xDE00.msi"), std::wstring::npos);
    for (const TextFileForm& form : kTextFileForms)
    {
        // Every line end becomes CRLF before encoding, so each form is built from the same text.
        std::wstring crlf;
        for (wchar_t c : text)
            crlf += c == L'\n' ? std::wstring(L"\r\n") : std::wstring(1, c);
        CPayloadExtractor extractor;
        CConfiguration config(extractor);
        // ReadConfiguration returns the usable flag, compared with the reference's.
        EXPECT_EQ(config.ReadConfiguration(EncodedText(crlf, form.encoding, form.byteOrderMark)), reference.usable)
            << form.name;
        EXPECT_EQ(config.WriteConfiguration(), expected) << form.name;
    }
}

TEST(ConfigurationReader, AFileMarkedAsUtf8ThatIsNotReadsAsEmpty)
{
    // A configuration read from no bytes gives the written form that any unreadable input must
    // match.
    CPayloadExtractor emptyExtractor;
    CConfiguration empty(emptyExtractor);
    empty.ReadConfiguration(std::vector<std::uint8_t>());
    std::vector<std::uint8_t> bytes = EncodedText(kSample, TextFileEncoding::Utf8, true);
    // Each entry is a run of bytes that is not valid UTF-8; inserted at byte 40 of a file marked
    // as UTF-8, it makes the whole file unreadable.
    const std::vector<std::vector<std::uint8_t>> damages = {{0xC3}, {0xE2, 0x82}, {0xED, 0xA0, 0x80}, {0xFF}};
    for (const auto& damage : damages)
    {
        std::vector<std::uint8_t> damaged = bytes;
        damaged.insert(damaged.begin() + 40, damage.begin(), damage.end());
        CPayloadExtractor extractor;
        CConfiguration config(extractor);
        config.ReadConfiguration(damaged);
        EXPECT_EQ(config.GetPackageCount(), 0u) << "no main package: the setup refuses it";
        EXPECT_EQ(config.WriteConfiguration(), empty.WriteConfiguration());
    }
}

TEST(ConfigurationReader, MainPackageRules)
{
    // No MAINPACKAGE: the first package in file order becomes Main.
    ReadConfig none(L"[GENERAL]\nADDONPACKAGES=PKG1\n[PKG1]\nPACKAGENAME=a\n[PKG2]\nPACKAGENAME=b\n");
    // With no MAINPACKAGE, PKG1 becomes Main even though ADDONPACKAGES names it.
    EXPECT_EQ(none.Package(0)->packageName, L"a");
    EXPECT_EQ(none.Package(0)->kind, PackageKind::Main);

    // MAINPACKAGE wins over ADDONPACKAGES; AddOn wins over THIRDPARTYPACKAGES.
    ReadConfig both(L"[GENERAL]\nMAINPACKAGE=PKG1\nADDONPACKAGES=PKG1,PKG2\nTHIRDPARTYPACKAGES=PKG2\n"
                    L"[PKG1]\nPACKAGENAME=a\n[PKG2]\nPACKAGENAME=b\n");
    EXPECT_EQ(both.Package(0)->kind, PackageKind::Main);
    EXPECT_EQ(both.Package(1)->kind, PackageKind::AddOn);

    // "pkg3" names no package; lists after the PKG sections come too late.
    ReadConfig lower(L"[GENERAL]\nMAINPACKAGE=pkg2\n[PKG1]\nPACKAGENAME=a\n[PKG2]\nPACKAGENAME=b\n"
                     L"[GENERAL]\nADDONPACKAGES=PKG1\n");
    // Package names in lists match case-sensitively, so pkg2 names nothing and PKG1, first in the
    // file, is Main; the second GENERAL section's list is read only after the packages were
    // classified.
    EXPECT_EQ(lower.Package(0)->packageName, L"a");
    EXPECT_EQ(lower.Package(0)->kind, PackageKind::Main);
    EXPECT_EQ(lower.Package(1)->kind, PackageKind::Standard);

    // A second section with the main number does not become Main again.
    ReadConfig twice(L"[GENERAL]\nMAINPACKAGE=PKG1\n[PKG1]\nPACKAGENAME=a\n[PKG1]\nPACKAGENAME=b\n");
    // Both sections become separate packages, but only the first with number 1 takes the Main
    // kind.
    EXPECT_EQ(twice.Package(0)->kind, PackageKind::Main);
    EXPECT_EQ(twice.Package(1)->kind, PackageKind::Standard);

    // A rule after the packages it names affects none of them.
    ReadConfig late(L"[PKG1]\nPACKAGENAME=a\n[BLOCKING PRODUCT]\nUPGRADECODE=X\nAFFECTEDPKGS=PKG1\n");
    EXPECT_TRUE(late.Package(0)->blockingRules.empty());
}

TEST(ConfigurationReader, SectionsThatRepeat)
{
    ReadConfig read(L"[GENERAL]\nMANUFACTURER=First\nSHOWSPLASH=yes\n[WEB UPDATE]\nSERVER=a\n"
                    L"[GENERAL]\nMANUFACTURER=Second\n[WEB UPDATE]\nFILENAME=b\nTIMEOUT=30\n"
                    L"[CUSTOM]\nCUSTOMERCAREPHONE=123\n[_INTERNAL]\n_INSTALLSOURCE=D:\\media\\\n"
                    L"[AUTOSTART]\nPRODUCTGUID=P\nCOMMANDLINE=/run\n[AUTOSTART]\nCOMPONENTGUID={C}\n"
                    L"[TEASER]\nGRAPHICID=5\n");
    // Repeated GENERAL and WEB UPDATE sections add to what the earlier ones set, and a key set
    // twice keeps its last value.
    EXPECT_EQ(read.config.GetManufacturer(), L"Second") << "later values win";
    EXPECT_TRUE(read.config.GetShowSplash()) << "SHOWSPLASH is cleared only by 0";
    EXPECT_TRUE(read.config.IsWebUpdateConfigured());
    EXPECT_EQ(read.config.WebUpdate().timeout, 30);
    EXPECT_EQ(read.config.Custom().customerCarePhone, L"123");
    EXPECT_EQ(read.config.GetInstallSource(), L"D:\\media\\");
    // Unlike GENERAL, each AUTOSTART section adds a new entry, so two sections give two entries.
    ASSERT_EQ(read.config.GetAutostartCount(), 2u);
    CAutostart autostart;
    ASSERT_TRUE(read.config.GetAutostart(0, autostart));
    // A product code written without braces is read back inside braces.
    EXPECT_EQ(autostart.productGuid, L"{P}");
    EXPECT_EQ(autostart.commandLine, L"/run");
    EXPECT_EQ(read.config.GetTeaserCount(), 1u);
}

TEST(ConfigurationPackages, FilteringWithASnapshot)
{
    ReadConfig read(L"[GENERAL]\nMAINPACKAGE=PKG2\nADDONPACKAGES=PKG3\n[PKG1]\nPACKAGENAME=first\n"
                    L"[PKG2]\nPACKAGENAME=main\n[PKG3]\nPACKAGENAME=addon\n");
    CConfiguration& c = read.config;
    // The main package keeps its file position, index 1, and the add-on follows it.
    ASSERT_EQ(Numbers(read), (std::vector<long>{1, 2, 3}));
    EXPECT_EQ(c.GetMainPackageIndex(), 1u);

    // Filter everything away for one decision, then bring it back.
    c.SnapshotPackages();
    // Removing the main package with keep set moves it to the side slot; two more removals empty
    // the list, and a fourth fails on the empty list.
    EXPECT_TRUE(c.RemovePackageAt(1, true));
    EXPECT_TRUE(c.RemovePackageAt(0, true));
    EXPECT_TRUE(c.RemovePackageAt(0, true));
    EXPECT_FALSE(c.RemovePackageAt(0, true));
    EXPECT_EQ(c.GetPackageCount(), 0u);
    EXPECT_EQ(c.GetMainPackageIndex(), CConfiguration::kSideSlot) << "the main package waits in the side slot";
    CPackage* side = nullptr;
    ASSERT_TRUE(c.GetPackage(CConfiguration::kSideSlot, side));
    EXPECT_EQ(side->packageName, L"main");
    c.RestorePackages();
    EXPECT_EQ(Numbers(read), (std::vector<long>{1, 2, 3}));

    // Without keep, a non-main package is gone for good, even from a snapshot.
    c.SnapshotPackages();
    // Index 2 is the add-on; removed without keep, it is deleted, so the restore brings back only
    // two packages.
    EXPECT_TRUE(c.RemovePackageAt(2, false));
    c.RestorePackages();
    EXPECT_EQ(Numbers(read), (std::vector<long>{1, 2}));

    // Packages kept out of the list are destroyed when the snapshot is discarded.
    c.SnapshotPackages();
    CPackage* first = read.Package(0);
    // With keep set, the removed package lasts only until DiscardSnapshot; after that FindPackage
    // by name no longer sees it.
    c.RemovePackage(first, true);
    c.DiscardSnapshot();
    EXPECT_EQ(Numbers(read), (std::vector<long>{2}));
    CPackage* found = nullptr;
    EXPECT_FALSE(c.FindPackage(L"first", found));
    EXPECT_TRUE(c.FindPackage(L"main", found));
}

TEST(ConfigurationPackages, ExcludeNeverRemovesTheMainPackage)
{
    ReadConfig read(L"[GENERAL]\nADDONPACKAGES=PKG2\n[PKG1]\nPACKAGENAME=main\n[PKG2]\nPACKAGENAME=addon\n"
                    L"PRODUCTGUID=AD\n");
    // Naming the main package by its package name leaves the list untouched.
    read.config.ExcludePackage(L"main");
    EXPECT_EQ(read.config.GetPackageCount(), 2u);
    // The add-on is matched by its product code, given in braces although the file wrote it bare.
    read.config.ExcludePackage(L"{AD}");
    EXPECT_EQ(read.config.GetPackageCount(), 1u);
    EXPECT_EQ(read.config.CountAddOnPackages(), 0u);
    read.config.ExcludePackage(L"nothing");
    EXPECT_EQ(read.config.GetPackageCount(), 1u);
}

TEST(ConfigurationReader, RollbackIsOnUnlessSwitchedOff)
{
    // ROLLBACK is on by default, only the value 0 turns it off, and the last ROLLBACK line wins.
    struct Case
    {
        const wchar_t* general;
        bool rollback;
    } const cases[] = {
        {L"", true},
        {L"ROLLBACK=1\n", true},
        {L"ROLLBACK=0\n", false},
        {L"ROLLBACK=no\n", true}, // only 0 switches it off
        {L"ROLLBACK=0\nROLLBACK=1\n", true},
    };
    for (const Case& c : cases)
    {
        ReadConfig read(std::wstring(L"[GENERAL]\nMANUFACTURER=M\n") + c.general + L"[PKG1]\nPACKAGENAME=a.msi\n");
        EXPECT_EQ(read.config.GetRollback(), c.rollback) << c.general;
        // The cached configuration keeps the setting.
        ReadConfig again(read.config.WriteConfiguration());
        EXPECT_EQ(again.config.GetRollback(), c.rollback) << c.general;
    }
}
