// The packer's checks, each group from a table: the input that holds one
// authoring mistake, and the finding it must give (line, error or warning,
// words of the message).
#include "tools/packer/checks/ConfigurationChecks.h"
#include "tools/packer/checks/LanguageChecks.h"
#include "tools/packer/checks/NearestName.h"
#include "tools/packer/checks/PackageChecks.h"
#include "tools/packer/checks/SkinChecks.h"
#include "tools/packer/checks/SkinSizeChecks.h"
#include "tools/packer/checks/TextFileChecks.h"
#include "tools/packer/checks/ValueKinds.h"

#include "config/IcfLineReader.h"
#include "tests/config/ConfigFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
const char kFile[] = "Installer\\Configuration.icf";

// A configuration that passes every check of the file on its own.
const wchar_t kValid[] = L"// a product\n"
                         L"[GENERAL]\n"
                         L"MANUFACTURER=Acme\n"
                         L"MAINPACKAGE=PKG1\n"
                         L"THIRDPARTYPACKAGES=PKG2\n"
                         L"LANGUAGES=2057,1031\n"
                         L"DEFAULTLANGUAGE=2057\n"
                         L"EULAFILEPREFIX=Licence_\n"
                         L"EULAFILEFORMAT=rtf\n"
                         L"TEXTCOLOR=1,2,3\n"
                         L"CUSTOMACTIONPRE=Pre.exe /a\n"
                         L"\n"
                         L"[REQUIRED PRODUCT]\n"
                         L"UPGRADECODE={11111111-2222-3333-4444-555555555501}\n"
                         L"VERSIONMIN=1.0\n"
                         L"VERSIONMAX=2.0\n"
                         L"AFFECTEDPKGS=PKG1\n"
                         L"[AUTOSTART]\n"
                         L"COMPONENTGUID={11111111-2222-3333-4444-555555555521}\n"
                         L"PRODUCTGUID={11111111-2222-3333-4444-555555555511}\n"
                         L"[PKG1]\n"
                         L"PACKAGENAME=Core.msi\n"
                         L"PACKAGEDIRECTORY=Core\n"
                         L"VERSION=1.2.3\n"
                         L"UPGRADECODE={11111111-2222-3333-4444-555555555501}\n"
                         L"PRODUCTGUID={11111111-2222-3333-4444-555555555511}\n"
                         L"ICONFILE=core.png\n"
                         L"LANGFILEPREFIX=Core_\n"
                         L"PKGLANGUAGES=2057\n"
                         L"CUSTOMACTIONPREPKG=Prep.exe\n"
                         L"[PKG2]\n"
                         L"PACKAGENAME=Tool.exe\n"
                         L"PACKAGETYPE=EXE\n"
                         L"PACKAGEDIRECTORY=Tool\n";

// Replaces only the first match and fails the test when `from` is absent, so a case whose `from`
// no longer occurs in kValid is reported rather than checking the unchanged, valid text.
std::wstring Replace(std::wstring text, const std::wstring& from, const std::wstring& to)
{
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::wstring::npos) << ToUtf8(from);
    if (at != std::wstring::npos)
        text.replace(at, from.size(), to);
    return text;
}

// Returns the syntax findings followed by the rule findings, so a case can expect a finding from
// either pass without knowing which one gives it.
std::vector<Finding> CheckText(const std::wstring& text)
{
    const IcfDocument document = ReadIcfDocument(IcfBytes(text, true));
    std::vector<Finding> findings = CheckConfigurationSyntax(document, kFile);
    const std::vector<Finding> rules = CheckConfigurationRules(document, kFile);
    findings.insert(findings.end(), rules.begin(), rules.end());
    return findings;
}

// One formatted finding per line: an empty result means no findings, and a failed expectation
// prints every finding the checks gave.
std::string Show(const std::vector<Finding>& findings)
{
    std::string text;
    for (const Finding& finding : findings)
        text += FormatFinding(finding) + "\n";
    return text;
}

// The line a finding is reported on (0 where the cases expect it for the whole file), its
// severity, and words its message must contain.
struct Expected
{
    std::size_t line;
    Severity severity;
    const char* words;
};

// A finding on `line`, of `severity`, holding `words` (a mistake may have
// consequences of its own: a misspelt key is also a missing one).
void ExpectFinding(const std::vector<Finding>& findings, const Expected& expected, const std::string& what)
{
    // Any one finding may match, so findings that follow from the same mistake do not fail a case,
    // and a message need only contain the words.
    const bool found = std::any_of(findings.begin(), findings.end(), [&expected](const Finding& finding) {
        return finding.line == expected.line && finding.severity == expected.severity &&
               finding.message.find(expected.words) != std::string::npos;
    });
    EXPECT_TRUE(found) << what << ": no finding (" << expected.line << ", " << expected.words << ") in\n"
                       << Show(findings);
}

// Only that finding.
void ExpectOnly(const std::vector<Finding>& findings, const Expected& expected, const std::string& what)
{
    // The count is checked as well as the match, so a single matching finding proves that nothing
    // else came with it.
    EXPECT_EQ(findings.size(), 1u) << what << "\n" << Show(findings);
    ExpectFinding(findings, expected, what);
}

// Every file kValid points to: CUSTOMACTIONPRE's program, installer texts and licences for eng and
// ger (LANGUAGES=2057,1031), each package's setup file below its PACKAGEDIRECTORY, and [PKG1]'s
// icon, custom action and language file, which is LANGFILEPREFIX plus the language number:
// Core_2057.txt.
CPayloadFiles ValidFiles()
{
    CPayloadFiles files;
    for (const wchar_t* path :
         {L"Installer\\Configuration.icf", L"Installer\\CommonCustomActions\\Pre.exe",
          L"Installer\\Language\\Installer_eng.txt", L"Installer\\Language\\Installer_ger.txt",
          L"Installer\\Eula\\Licence_eng.rtf", L"Installer\\Eula\\Licence_ger.rtf", L"Packages\\Core\\Setup\\Core.msi",
          L"Packages\\Core\\Graphic\\core.png", L"Packages\\Core\\Language\\Core_2057.txt",
          L"Packages\\Core\\CustomActions\\Prep.exe", L"Packages\\Tool\\Setup\\Tool.exe"})
        files.Add(path, std::filesystem::path());
    return files;
}
} // namespace

// The baseline for the tables below: each case changes one line of kValid or drops one file, so a
// finding here would show up in every case.
TEST(PayloadChecks, TheValidConfigurationAndFilesPass)
{
    EXPECT_EQ(Show(CheckText(kValid)), "");
    const IcfDocument document = ReadIcfDocument(IcfBytes(kValid, true));
    EXPECT_EQ(Show(CheckPackageFiles(document, ValidFiles(), kFile)), "");
    EXPECT_EQ(Show(CheckLanguageFiles(document, ValidFiles(), kFile)), "");
}

TEST(PayloadChecks, EachConfigurationMistakeGivesItsFinding)
{
    struct Case
    {
        const wchar_t* from;
        const wchar_t* to;
        Expected expected;
    };
    const Case cases[] = {
        {L"PACKAGEDIRECTORY=Core", L"PACKAGEDIRECTROY=Core",
         {23, Severity::Error, "unknown key PACKAGEDIRECTROY in [PKG1], did you mean PACKAGEDIRECTORY?"}},
        {L"LANGUAGES=2057,1031", L"LANGAUGES=2057,1031", {6, Severity::Error, "did you mean LANGUAGES?"}},
        {L"[REQUIRED PRODUCT]", L"[REQUIRED PRODCT]", {13, Severity::Error, "did you mean [REQUIRED PRODUCT]?"}},
        {L"ICONFILE=core.png", L"ICONFILE core.png", {27, Severity::Error, "cannot read \"ICONFILE core.png\""}},
        {L"VERSION=1.2.3", L"VERSION=1.2.3\nVERSION=1.2.4", {25, Severity::Error, "VERSION is given twice"}},
        {L"VERSION=1.2.3", L"VERSION=1.2.x", {24, Severity::Error, "is not a version"}},
        {L"TEXTCOLOR=1,2,3", L"TEXTCOLOR=1,2,300", {10, Severity::Error, "is not a colour"}},
        {L"PRODUCTGUID={11111111-2222-3333-4444-555555555511}\nICON",
         L"PRODUCTGUID=11111111-2222-3333-4444-555555555511\nICON", {26, Severity::Error, "is not a GUID in braces"}},
        {L"PACKAGETYPE=EXE", L"PACKAGETYPE=exe", {33, Severity::Error, "is none of MSI or EXE"}},
        {L"LANGUAGES=2057,1031", L"LANGUAGES=2057,9999", {6, Severity::Error, "\"9999\", which is not a language"}},
        {L"[PKG2]", L"[PKG2]\nUNINSTALLMODE=SOMETIMES", {32, Severity::Error, "is none of ALWAYS"}},
        {L"[PKG2]", L"[PKG2]\nREPAIR=yes", {32, Severity::Error, "is not 0 or 1"}},
        {L"LANGUAGES=2057,1031\n", L"", {2, Severity::Error, "[GENERAL] has no LANGUAGES"}},
        {L"PACKAGENAME=Core.msi\n", L"", {21, Severity::Error, "[PKG1] has no PACKAGENAME"}},
        {L"PRODUCTGUID={11111111-2222-3333-4444-555555555511}\nICON", L"ICON",
         {21, Severity::Error, "[PKG1] has no PRODUCTGUID"}},
        {L"MAINPACKAGE=PKG1", L"MAINPACKAGE=PKG7", {4, Severity::Error, "no [PKG7] section (there are [PKG1] and [PKG2])"}},
        {L"THIRDPARTYPACKAGES=PKG2", L"THIRDPARTYPACKAGES=PKG2,PKG9", {5, Severity::Error, "names PKG9"}},
        {L"AFFECTEDPKGS=PKG1", L"AFFECTEDPKGS=PKG3", {17, Severity::Error, "AFFECTEDPKGS names PKG3"}},
        {L"COMPONENTGUID={11111111-2222-3333-4444-555555555521}\nPRODUCTGUID={11111111-2222-3333-4444-555555555511}",
         L"COMPONENTGUID={11111111-2222-3333-4444-555555555521}\nPRODUCTGUID={11111111-2222-3333-4444-555555555599}",
         {20, Severity::Error, "is no package's PRODUCTGUID"}},
        {L"VERSIONMIN=1.0", L"VERSIONMIN=3.0", {16, Severity::Error, "VERSIONMAX=2.0 is below VERSIONMIN=3.0"}},
        {L"MANUFACTURER=Acme\n", L"", {2, Severity::Warning, "no MANUFACTURER"}},
        {L"DEFAULTLANGUAGE=2057", L"DEFAULTLANGUAGE=1025", {7, Severity::Warning, "is not one of LANGUAGES"}},
        {L"TEXTCOLOR=1,2,3", L"TEXTCOLOR=", {10, Severity::Warning, "has no value"}},
        {L"// a product", L"LANGUAGES=1031", {1, Severity::Error, "comes before the first section"}},
        {L"[PKG2]", L"[PKG1]", {31, Severity::Error, "[PKG1] appears twice (first on line 21)"}},
    };
    for (const Case& c : cases)
        ExpectFinding(CheckText(Replace(kValid, c.from, c.to)), c.expected, ToUtf8(c.to));
}

TEST(PayloadChecks, EachMissingFileIsNamedWithWhatTheFolderHolds)
{
    const IcfDocument document = ReadIcfDocument(IcfBytes(kValid, true));
    struct Case
    {
        const wchar_t* removed;
        Expected expected;
    };
    // Each case drops one file and expects one finding on the key naming it: PACKAGENAME (22),
    // ICONFILE (27), CUSTOMACTIONPREPKG (30), CUSTOMACTIONPRE (11) and PKGLANGUAGES (29). A
    // missing setup file or custom action is an error; a missing icon or language file is only a
    // warning.
    const Case cases[] = {
        {L"Packages\\Core\\Setup\\Core.msi",
         {22, Severity::Error, "the package file Packages\\Core\\Setup\\Core.msi is not in the product folder "
                               "(Packages\\Core\\Setup\\ holds nothing)"}},
        {L"Packages\\Core\\Graphic\\core.png", {27, Severity::Warning, "Packages\\Core\\Graphic\\core.png"}},
        {L"Packages\\Core\\CustomActions\\Prep.exe", {30, Severity::Error, "CUSTOMACTIONPREPKG"}},
        {L"Installer\\CommonCustomActions\\Pre.exe", {11, Severity::Error, "Installer\\CommonCustomActions\\Pre.exe"}},
        {L"Packages\\Core\\Language\\Core_2057.txt", {29, Severity::Warning, "Core_2057.txt"}},
    };
    for (const Case& c : cases)
    {
        CPayloadFiles files;
        // A fresh list for each case, so each case lacks exactly one file.
        for (const std::wstring& path : ValidFiles().All())
            if (path != c.removed)
                files.Add(path, std::filesystem::path());
        ExpectOnly(CheckPackageFiles(document, files, kFile), c.expected, ToUtf8(c.removed));
    }

    CPayloadFiles wrongFolder;
    for (std::wstring path : ValidFiles().All())
    {
        if (path.rfind(L"Packages\\Core\\", 0) == 0)
            path.replace(0, 14, L"Packages\\Kore\\");
        wrongFolder.Add(path, std::filesystem::path());
    }
    const std::vector<Finding> folder = CheckPackageFiles(document, wrongFolder, kFile);
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder[0].message.find("no folder Packages\\Core\\ (Packages\\ holds Kore and Tool)"), std::string::npos)
        << Show(folder);

    // TRANSFORMSREQUIRED=1 goes into [PKG1] above ICONFILE. ValidFiles holds no .mst, so each
    // expected transform is reported missing, named by its language number.
    const IcfDocument transforms = ReadIcfDocument(IcfBytes(Replace(kValid, L"ICONFILE", L"TRANSFORMSREQUIRED=1\nICONFILE"), true));
    const std::vector<Finding> missing = CheckPackageFiles(transforms, ValidFiles(), kFile);
    ASSERT_EQ(missing.size(), 2u) << Show(missing); // one transform for each of LANGUAGES
    // The transforms follow [GENERAL]'s LANGUAGES=2057,1031 in its order, not PKGLANGUAGES, which
    // names 2057 alone.
    EXPECT_NE(missing[0].message.find("Packages\\Core\\Setup\\2057.mst"), std::string::npos) << Show(missing);
    EXPECT_NE(missing[1].message.find("Packages\\Core\\Setup\\1031.mst"), std::string::npos) << Show(missing);

    // Both German files are dropped; the findings name the installer text first and then the
    // licence, both built from the code ger.
    CPayloadFiles noGerman;
    for (const std::wstring& path : ValidFiles().All())
        if (path.find(L"_ger") == std::wstring::npos)
            noGerman.Add(path, std::filesystem::path());
    const std::vector<Finding> languages = CheckLanguageFiles(document, noGerman, kFile);
    ASSERT_EQ(languages.size(), 2u) << Show(languages);
    EXPECT_NE(languages[0].message.find("Installer\\Language\\Installer_ger.txt is not in"), std::string::npos);
    EXPECT_NE(languages[1].message.find("its licence Installer\\Eula\\Licence_ger.rtf"), std::string::npos);
}

TEST(PayloadChecks, TheMsiIdentityMustBeTheSections)
{
    const IcfDocument document = ReadIcfDocument(IcfBytes(kValid, true));
    // [PKG1]'s section, with `same` holding its PRODUCTGUID, UPGRADECODE and VERSION as MSI facts.
    // Each case changes one fact and expects one error on its key line, 26, 25 or 24, naming the
    // value to write. The cases leave the MSI's name empty and still expect nothing more.
    const IcfSection& core = *document.Package(1);
    const MsiFacts same = {L"{11111111-2222-3333-4444-555555555511}", L"{11111111-2222-3333-4444-555555555501}",
                           L"1.2.3", L"Core"};
    EXPECT_EQ(Show(CheckMsiIdentity(core, same, kFile)), "");
    struct Case
    {
        MsiFacts facts;
        Expected expected;
    };
    const Case cases[] = {
        {{L"{11111111-2222-3333-4444-5555555555AA}", same.upgradeCode, same.productVersion, L""},
         {26, Severity::Error,
          "PRODUCTGUID={11111111-2222-3333-4444-555555555511} but Core.msi has ProductCode "
          "{11111111-2222-3333-4444-5555555555AA}, write PRODUCTGUID={11111111-2222-3333-4444-5555555555AA}"}},
        {{same.productCode, L"{11111111-2222-3333-4444-5555555555BB}", same.productVersion, L""},
         {25, Severity::Error, "Core.msi has UpgradeCode {11111111-2222-3333-4444-5555555555BB}"}},
        {{same.productCode, L"", same.productVersion, L""}, {25, Severity::Error, "has no UpgradeCode"}},
        {{same.productCode, same.upgradeCode, L"1.2.4", L""},
         {24, Severity::Error, "VERSION=1.2.3 but Core.msi has ProductVersion 1.2.4, write VERSION=1.2.4"}},
    };
    for (const Case& c : cases)
        ExpectOnly(CheckMsiIdentity(core, c.facts, kFile), c.expected, c.expected.words);
}

TEST(PayloadChecks, LanguageFilesAreHeldToTheEnglishTexts)
{
    const std::map<long, std::wstring> english = {
        {40000, L"Product"}, {40012, L"Welcome to %s"}, {40018, L"I accept the licence %here%"}, {40500, L"%s of %s"}};
    const std::wstring complete = L"40000\tProdukt\n40012\tWillkommen bei %s\n40018\tIch stimme zu %hier%\n"
                                  L"40500\t%s von %s\n";
    EXPECT_EQ(Show(CheckLanguageTexts(ReadNumberedFile(IcfBytes(complete), 2047), english, "ger.txt")), "");
    struct Case
    {
        const wchar_t* from;
        const wchar_t* to;
        Expected expected;
    };
    const Case cases[] = {
        {L"40012\tWillkommen bei %s\n", L"", {0, Severity::Warning, "text 40012 is missing"}},
        {L"40012\tWillkommen bei %s\n40018\tIch stimme zu %hier%\n", L"",
         {0, Severity::Warning, "texts 40012 and 40018 are missing"}},
        {L"Willkommen bei %s", L"Willkommen", {2, Severity::Warning, "text 40012 has 0 %s where the English text has 1"}},
        {L"%hier%", L"hier", {3, Severity::Warning, "no link word between two % signs"}},
        {L"40500\t%s von %s\n", L"40500\t%s von %s\n40000\tNochmal\n", {5, Severity::Warning, "text 40000 is given twice"}},
    };
    for (const Case& c : cases)
        ExpectOnly(CheckLanguageTexts(ReadNumberedFile(IcfBytes(Replace(complete, c.from, c.to)), 2047), english,
                                      "ger.txt"),
                   c.expected, ToUtf8(c.to));
    ExpectOnly(CheckLanguageTexts(ReadNumberedFile(IcfBytes(L"// nothing\n"), 2047), english, "ger.txt"),
               {0, Severity::Error, "holds no text"}, "empty");
}

TEST(PayloadChecks, TheSkinTableNamesImagesTheSetupReads)
{
    // A name not in the map gets a default ImageFacts, which the cases expect to be reported as
    // missing, and {true, false, 0, 0} is expected to count as a PNG the setup cannot read.
    const std::map<std::wstring, ImageFacts> folder = {
        {L"back.png", {true, true, 611, 550}},  {L"small.png", {true, true, 600, 550}},
        {L"button.png", {true, true, 50, 50}},  {L"wide.png", {true, true, 52, 50}},
        {L"broken.png", {true, false, 0, 0}},   {L"close.png", {true, true, 80, 33}},
    };
    const auto facts = [&folder](const std::wstring& name) {
        const auto it = folder.find(name);
        return it == folder.end() ? ImageFacts{} : it->second;
    };
    const std::wstring valid = L"// table\n729\tback.png\n950\tbutton.png\n745\tclose.png\n";
    EXPECT_EQ(Show(CheckSkinTable(ReadNumberedFile(IcfBytes(valid), 259), facts, "Skin.icf")), "");
    struct Case
    {
        const wchar_t* from;
        const wchar_t* to;
        Expected expected;
    };
    const Case cases[] = {
        {L"729\tback.png\n", L"", {0, Severity::Error, "names no image 729"}},
        {L"back.png", L"gone.png", {2, Severity::Error, "gone.png, which is neither in"}},
        {L"back.png", L"broken.png", {2, Severity::Error, "is no PNG the setup can read"}},
        {L"back.png", L"small.png", {2, Severity::Warning, "is 600 x 550 pixels, but the pages are laid out for 611 x 550"}},
        {L"button.png", L"wide.png", {3, Severity::Warning, "laid out for 50 x 50"}},
        {L"button.png", L"gone.png", {3, Severity::Warning, "image 950 names gone.png"}},
        {L"745\tclose.png\n", L"745\tclose.png\n12345\tclose.png\n", {5, Severity::Warning, "never uses image 12345"}},
        {L"745\tclose.png\n", L"745\tclose.png\n729\tsmall.png\n", {5, Severity::Warning, "image 729 is named twice"}},
    };
    for (const Case& c : cases)
        ExpectOnly(CheckSkinTable(ReadNumberedFile(IcfBytes(Replace(valid, c.from, c.to)), 259), facts, "Skin.icf"),
                   c.expected, ToUtf8(c.to));
}

TEST(PayloadChecks, LargerVersionsOfSkinImagesMustFitTheirPercent)
{
    const std::map<std::wstring, ImageFacts> folder = {
        {L"back.png", {true, true, 611, 550}},      {L"back@150.png", {true, true, 917, 825}},
        {L"back@200.png", {true, true, 1222, 1100}}, {L"back@125.png", {true, true, 763, 688}},
        {L"wide@150.png", {true, true, 919, 825}},   {L"broken@150.png", {true, false, 0, 0}},
        {L"button.png", {true, true, 50, 50}},
    };
    const auto facts = [&folder](const std::wstring& name) {
        const auto it = folder.find(name);
        return it == folder.end() ? ImageFacts{} : it->second;
    };
    // The same bytes are read twice: for the @ lines of larger versions and for the numbered table
    // that gives each image's 100 % picture.
    const auto check = [&facts](const std::wstring& text) {
        const std::vector<std::uint8_t> bytes = IcfBytes(text);
        return CheckSkinSizes(ReadSkinSizeLines(bytes, 259), ReadNumberedFile(bytes, 259), facts, "Skin.icf");
    };
    const std::wstring valid = L"729\tback.png\n@729\t150%=back@150.png\t200%=back@200.png\n950\tbutton.png\n";
    EXPECT_EQ(Show(check(valid)), "");
    EXPECT_EQ(Show(check(Replace(valid, L"150%=back@150.png", L"125%=back@125.png"))), "")
        << "763.75 rounds to 764: one pixel less is close enough";
    struct Case
    {
        const wchar_t* from;
        const wchar_t* to;
        Expected expected;
    };
    const Case cases[] = {
        {L"back@150.png", L"gone@150.png", {2, Severity::Warning, "image 729 at 150 % names gone@150.png, which is not in Installer"}},
        {L"back@150.png", L"broken@150.png", {2, Severity::Warning, "broken@150.png is no PNG the setup can read"}},
        {L"back@150.png", L"wide@150.png",
         {2, Severity::Warning, "wide@150.png is 919 x 825 pixels, but 150 % of the 100 % picture (611 x 550) is 917 x 825"}},
        {L"200%=back@200.png", L"200%=back@150.png", {2, Severity::Warning, "is 917 x 825 pixels, but 200 %"}},
        {L"150%=", L"150=", {2, Severity::Warning, "\"150=back@150.png\" is no larger version of image 729"}},
        {L"200%=", L"100%=", {2, Severity::Warning, "\"100%=back@200.png\" is no larger version"}},
        {L"@729\t150%=back@150.png\t200%=back@200.png", L"@729", {2, Severity::Warning, "names no larger version"}},
        {L"950\tbutton.png\n", L"950\tbutton.png\n@950\t150%=back@150.png\n",
         {4, Severity::Warning, "image 950 at 150 %: back@150.png is 917 x 825 pixels, but 150 % of the 100 % picture (50 x 50) is 75 x 75"}},
        {L"950\tbutton.png\n", L"950\tbutton.png\n@951\t150%=back@150.png\n",
         {4, Severity::Warning, "larger versions of image 951, which the table does not name"}},
        {L"950\tbutton.png\n", L"950\tbutton.png\n@729\t150%=back@150.png\n",
         {4, Severity::Warning, "image 729 at 150 % is named twice (first on line 2)"}},
    };
    for (const Case& c : cases)
        ExpectOnly(check(Replace(valid, c.from, c.to)), c.expected, ToUtf8(c.to));
    // 917 and 916 lie within a pixel of 916.5 and fit; 915 is 1.5 off and does not.
    EXPECT_TRUE(LargerSideFits(917, 611, 150));
    EXPECT_TRUE(LargerSideFits(916, 611, 150));
    EXPECT_FALSE(LargerSideFits(915, 611, 150));
}

TEST(PayloadChecks, APackagePicturesLargerVersionsBesideItMustFit)
{
    using Folder = std::map<std::wstring, ImageFacts>;
    // For a 32 x 32 icon the 200 % version should be 64 x 64: 63 x 65 is within a pixel on each
    // side and passes, while 60 x 64 does not.
    const ImageFacts picture{true, true, 32, 32};
    struct Case
    {
        Folder folder;
        const char* words; // "" for no finding
    };
    // In the last case the larger version has no 100 % picture beside it, and no finding is
    // expected.
    const Case cases[] = {
        {{{L"core.png", picture}}, ""},
        {{{L"core.png", picture}, {L"core@150.png", {true, true, 48, 48}}, {L"core@200.png", {true, true, 63, 65}}}, ""},
        {{{L"core.png", picture}, {L"core@200.png", {true, true, 60, 64}}},
         "ICONFILE=core.png at 200 %: core@200.png is 60 x 64 pixels, but 200 % of the 100 % picture (32 x 32) is 64 x 64"},
        {{{L"core.png", picture}, {L"core@150.png", {true, false, 0, 0}}},
         "ICONFILE=core.png at 150 %: core@150.png is no PNG the setup can read"},
        {{{L"core@150.png", {true, true, 48, 48}}}, ""},
    };
    for (const Case& c : cases)
    {
        const auto facts = [&c](const std::wstring& name) {
            const auto it = c.folder.find(name);
            return it == c.folder.end() ? ImageFacts{} : it->second;
        };
        // Findings land on the line passed in, 27, which is kValid's ICONFILE line.
        const std::vector<Finding> findings = CheckPackageImageSizes(L"core.png", facts, kFile, 27);
        if (*c.words)
            ExpectOnly(findings, {27, Severity::Warning, c.words}, c.words);
        else
            EXPECT_EQ(Show(findings), "");
    }
}

TEST(PayloadChecks, TheDefaultSkinsLargerVersionBesideAPictureOfTheProductsOwn)
{
    struct Case
    {
        std::vector<std::wstring> names;
        std::vector<std::wstring> defaults; // the names that are the default skin's files
        const char* words;                  // "" for no finding
    };
    const Case cases[] = {
        {{L"back.png", L"back@150.png"}, {L"back@150.png"},
         "is the default skin's larger version of back.png, but that picture is your own"},
        {{L"Back.PNG", L"back@150.png"}, {L"back@150.png"}, "larger version of back.png"},
        {{L"back.png", L"back@150.png"}, {L"back.png", L"back@150.png"}, ""},
        {{L"back.png", L"back@150.png"}, {}, ""},
        {{L"back@150.png"}, {L"back@150.png"}, ""},
        {{L"back.png", L"mail@home.png"}, {L"mail@home.png"}, ""},
    };
    for (const Case& c : cases)
    {
        const auto same = [&c](const std::wstring& name) {
            return std::find(c.defaults.begin(), c.defaults.end(), name) != c.defaults.end();
        };
        const std::vector<Finding> findings = CheckCopiedLargerVersions(c.names, same, "Installer\\Graphic\\");
        if (*c.words)
        {
            ExpectOnly(findings, {0, Severity::Warning, c.words}, c.words);
            // The finding names the larger version's path within the given folder.
            EXPECT_EQ(findings.front().file, "Installer\\Graphic\\back@150.png");
        }
        else
            EXPECT_EQ(Show(findings), "") << ToUtf8(c.names.front());
    }
}

TEST(PayloadChecks, TheFontMustBeNamedAndLoad)
{
    const auto general = [](const wchar_t* keys) { return ReadIcfDocument(IcfBytes(std::wstring(L"[GENERAL]\n") + keys, true)); };
    const auto facts = [](const std::wstring& name) {
        return FontFacts{name != L"gone.ttf", name == L"good.ttf"};
    };
    EXPECT_EQ(Show(CheckSkinFont(general(L"FONT=A\nFONTFILE=good.ttf\n"), facts, kFile)), "");
    ExpectOnly(CheckSkinFont(general(L"FONTFILE=good.ttf\n"), facts, kFile),
               {1, Severity::Warning, "FONT and FONTFILE are not both given"}, "no face");
    ExpectOnly(CheckSkinFont(general(L"FONT=A\nFONTFILE=gone.ttf\n"), facts, kFile),
               {3, Severity::Warning, "FONTFILE=gone.ttf is neither in"}, "missing");
    ExpectOnly(CheckSkinFont(general(L"FONT=A\nFONTFILE=bad.ttf\n"), facts, kFile),
               {3, Severity::Warning, "is no font Windows can load"}, "broken");
}

TEST(PayloadChecks, TextFilesInAnEncodingTheSetupMisreadsAreNamed)
{
    struct Case
    {
        std::vector<std::uint8_t> bytes;
        std::size_t findings;
        Expected expected;
    };
    std::vector<std::uint8_t> longLine(300, 'A');
    longLine.insert(longLine.begin(), {'/', '/', '\n'});
    // UTF-8, or UTF-16 of either byte order with a byte-order mark, passes. A lone 0xE9 before a
    // line end is no UTF-8 and is an error on that line, with or without the mark. UTF-16 without
    // a mark is only warned about, and a line beyond 259 characters is an error.
    const Case cases[] = {
        {{'a', '=', '1', '\n'}, 0, {}},
        {{0xEF, 0xBB, 0xBF, 'a', '\n'}, 0, {}},
        {{0xFF, 0xFE, 'a', 0, '\n', 0}, 0, {}},
        {{0xFE, 0xFF, 0, 'a', 0, '\n'}, 0, {}},
        {{0xEF, 0xBB, 0xBF, 'a', '\n', 'b', 0xE9, '\n'}, 1, {2, Severity::Error, "starts with the UTF-8 byte-order mark but is not UTF-8"}},
        {{'a', '\n', 'c', 'a', 'f', 0xE9, '\n'}, 1, {2, Severity::Error, "is neither UTF-8 nor UTF-16"}},
        {{'a', 0, '\n', 0}, 1, {0, Severity::Warning, "UTF-16 without a byte-order mark"}},
        {longLine, 1, {2, Severity::Error, "the line has 300 characters; the setup reads 259"}},
    };
    for (const Case& c : cases)
    {
        const std::vector<Finding> findings = CheckTextFile(c.bytes, 259, "a.icf");
        if (c.findings == 0)
            EXPECT_EQ(Show(findings), "");
        else
            ExpectOnly(findings, c.expected, c.expected.words);
    }
}

TEST(PayloadChecks, ValuesOfEachKind)
{
    struct Case
    {
        ValueKind kind;
        const wchar_t* value;
        bool good;
    };
    // Flags take 1 but not 2, and seconds stop at 3600. A GUID needs braces, upper-case hex and
    // twelve digits in its last group. Five version parts or an empty part are rejected, and a
    // colour needs three numbers. Package references are PKG and a number in capitals. Lists take
    // commas with spaces, OS names pass in either case but WIN10 is unknown, and SilentMode and
    // the logging switch need their exact spelling.
    const Case cases[] = {
        {ValueKind::Flag, L"1", true},          {ValueKind::Flag, L"2", false},
        {ValueKind::Number, L"120", true},      {ValueKind::Number, L"12s", false},
        {ValueKind::Seconds, L"3600", true},    {ValueKind::Seconds, L"3601", false},
        {ValueKind::Guid, L"{6F0C7B1E-2A51-4C3D-9E8F-1A2B3C4D5E11}", true},
        {ValueKind::Guid, L"{6f0c7b1e-2a51-4c3d-9e8f-1a2b3c4d5e11}", false},
        {ValueKind::Guid, L"{6F0C7B1E-2A51-4C3D-9E8F-1A2B3C4D5E1}", false},
        {ValueKind::Version, L"2.1.14", true},  {ValueKind::Version, L"1.2.3.4.5", false},
        {ValueKind::Version, L"1..2", false},   {ValueKind::Colour, L"0,128,255", true},
        {ValueKind::Colour, L"0,128", false},   {ValueKind::PackageReference, L"PKG12", true},
        {ValueKind::PackageReference, L"pkg1", false}, {ValueKind::PackageList, L"PKG1, PKG2", true},
        {ValueKind::PackageList, L"PKG1;PKG2", false}, {ValueKind::Language, L"1031", true},
        {ValueKind::Language, L"1032x", false}, {ValueKind::LanguageList, L"2057, 1025", true},
        {ValueKind::OsList, L"win7,WINXP", true}, {ValueKind::OsList, L"WIN10", false},
        {ValueKind::SilentMode, L"SG", true},   {ValueKind::SilentMode, L"sg", false},
        {ValueKind::LoggingSwitch, L"/L*v", true}, {ValueKind::LoggingSwitch, L"verbose", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ValueProblem(c.kind, c.value).empty(), c.good) << ToUtf8(c.value) << ": " << ValueProblem(c.kind, c.value);
}

TEST(PayloadChecks, NearestNameFindsSlipsOnly)
{
    const std::vector<std::wstring> known = {L"PACKAGENAME", L"PACKAGEDIRECTORY", L"VERSION", L"LANGUAGES"};
    struct Case
    {
        const wchar_t* name;
        const wchar_t* nearest;
    };
    // Swapped letters, a trailing space or a dropped letter find the known name; COLOUR and X are
    // far from every known name and get an empty result.
    const Case cases[] = {
        {L"PACKAGEDIRECTROY", L"PACKAGEDIRECTORY"}, {L"LANGAUGES", L"LANGUAGES"}, {L"VERSOIN", L"VERSION"},
        {L"VERSION ", L"VERSION"}, {L"PACKAGENAM", L"PACKAGENAME"}, {L"COLOUR", L""}, {L"X", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToUtf8(NearestName(c.name, known)), ToUtf8(c.nearest)) << ToUtf8(c.name);
}

TEST(PayloadChecks, EveryKeyWithAFormIsOneTheReaderKnows)
{
    // A rule for a key the reader does not read would never be applied.
    const IcfDocument document = ReadIcfDocument(IcfBytes(L"[GENERAL]\n[PKG1]\n[VARIANT1-1]\n[BLOCKING PRODUCT]\n"
                                                          L"[REQUIRED PRODUCT]\n[AUTOSTART]\n[TEASER]\n[WEB UPDATE]\n"
                                                          L"[CUSTOM]\n[_INTERNAL]\n"));
    std::size_t withForm = 0;
    for (const IcfSection& section : document.sections)
    {
        // Every section kind in the document, [CUSTOM] and [_INTERNAL] included, must come with
        // keys the reader knows; the sum counts those whose rule is other than plain text.
        ASSERT_FALSE(section.knownKeys.empty()) << SectionLabel(section);
        for (const std::wstring& key : section.knownKeys)
            withForm += RuleOfKey(section.header.kind, key).kind != ValueKind::Text;
    }
    // Every entry of the table of forms matches a key some section reads.
    EXPECT_EQ(withForm, 59u);
}

TEST(IcfLineNumbers, CountEveryLineEndAndKeepASplitLinesNumber)
{
    struct Case
    {
        std::wstring text;
        std::vector<std::size_t> numbers;
    };
    // Blank lines are counted but not returned, a "\r\n" ends one line, and text after the last
    // line end is a line too. A 300-character line comes back in two pieces that both keep number
    // 1, and the next line is 2.
    const Case cases[] = {
        {L"a\nb\n", {1, 2}},
        {L"a\r\n\r\nb\r\n", {1, 3}},
        {L"\n\na", {3}},
        {std::wstring(300, L'x') + L"\nb", {1, 1, 2}},
    };
    for (const Case& c : cases)
    {
        const std::vector<std::uint8_t> bytes = IcfBytes(c.text);
        CIcfLineReader reader(bytes.data(), bytes.size());
        std::vector<std::size_t> numbers;
        std::wstring line;
        while (reader.ReadLine(line))
            numbers.push_back(reader.LineNumber());
        EXPECT_EQ(numbers, c.numbers) << ToUtf8(c.text.substr(0, 10));
    }
}
