/*
 * Integration tests for choosing and filling the per-product cache folder under a temporary
 * ProgramData\Installer. Each test builds a Setup.exe, with or without a payload, and opens it
 * with a CPayloadExtractor. It points the extractor at the working folder, then calls
 * PrepareWorkingLayout, UseCacheFolder and WriteCachedConfiguration on a CConfiguration, in that
 * order. The written Configuration.icf is read back as raw bytes, and through ReadModel as a fresh
 * model, to check its encoding, read-only attribute, header lines and internal settings.
 */
#include "tests/config/ConfigFixtures.h"

#include "payload/PayloadResult.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

using namespace TestFiles;

namespace
{
const wchar_t kMainCode[] = L"{10000000-0000-0000-0000-000000000001}";

const wchar_t kPayloadConfiguration[] =
    L"[GENERAL]\nMANUFACTURER=Example Corp\nMAINPACKAGE=PKG1\n"
    L"[PKG1]\nPACKAGENAME=Main.msi\nPACKAGEDIRECTORY=Main\nVERSION=2.0\n"
    L"PRODUCTGUID={10000000-0000-0000-0000-000000000001}\n";

const wchar_t kMergeConfiguration[] =
    L"[GENERAL]\nADDONPACKAGES=PKG1\n[PKG1]\nPACKAGENAME=AddOn.msi\nPACKAGEDIRECTORY=AddOn\nVERSION=1.0\n"
    L"PRODUCTGUID={20000000-0000-0000-0000-000000000002}\n";

// Encodes the text as ICF file bytes through IcfBytes and copies them into the std::string form
// that WriteBytes and WriteSetupFile take.
std::string Bytes(const std::wstring& text)
{
    const std::vector<std::uint8_t> bytes = IcfBytes(text);
    return std::string(bytes.begin(), bytes.end());
}

// A path whose attributes cannot be queried, such as a missing file, counts as not read-only.
bool IsReadOnly(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

// Reads a written configuration through its own extractor and configuration, apart from the
// fixture's objects, and returns the model as WriteConfiguration serialises it. The install source
// is handed out only when a pointer is passed.
std::wstring ReadModel(const std::wstring& path, std::wstring* installSource = nullptr)
{
    const std::string bytes = ReadBytes(path);
    CPayloadExtractor extractor;
    CConfiguration config(extractor);
    config.ReadConfiguration(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    if (installSource)
        *installSource = config.GetInstallSource();
    return config.WriteConfiguration();
}

// Base is the working folder inside the temporary folder. Cache is the folder named after the main
// package's product code in kPayloadConfiguration, with a trailing backslash.
class WorkingLayoutTest : public testing::Test
{
protected:
    std::wstring Base() const { return place / L"ProgramData\\Installer"; }
    std::wstring Cache() const { return Base() + L"\\" + kMainCode + L"\\"; }

    CTempFolder place;
    CPayloadExtractor extractor;
    // config is constructed from extractor, so extractor must stay declared above it: members are
    // built in declaration order and destroyed in reverse.
    CConfiguration config{extractor};
};
} // namespace

TEST_F(WorkingLayoutTest, AMergedConfigurationIsWrittenWholeIntoTheCache)
{
    WriteSetupFile(place / L"media\\Setup.exe",
                   {{"Installer/Configuration.icf", Bytes(kPayloadConfiguration)}, {"Packages/Main/Setup/Main.msi", "msi"}});
    WriteBytes(place / L"merge.icf", Bytes(kMergeConfiguration));
    ASSERT_EQ(extractor.OpenPayloadFrom(place / L"media\\Setup.exe", nullptr), PayloadResult::Success);
    extractor.SetWorkingFolder(Base());

    // The merge option is read from a full command line with a quoted program path and another
    // switch before /MERGE; the file it names exists, so a merge file is taken.
    config.ReadMergeOption(L"\"" + place / L"media\\Setup.exe" + L"\" /LANG=\"1033\" /MERGE=\"" + place / L"merge.icf" + L"\"");
    ASSERT_TRUE(config.HasMergeFile());
    std::wstring folder = Base();
    // PrepareWorkingLayout turns the passed working folder into the product's cache folder, Base
    // plus the main product code, without creating anything or setting the extractor's
    // destination.
    ASSERT_TRUE(config.PrepareWorkingLayout(folder));
    EXPECT_EQ(folder, Cache());
    EXPECT_FALSE(Exists(Base())) << "choosing the cache folder writes nothing";
    EXPECT_TRUE(extractor.GetDestination().empty());
    // Only UseCacheFolder gives the extractor its destination and creates the folders a payload is
    // unpacked into.
    ASSERT_TRUE(config.UseCacheFolder(folder));
    EXPECT_EQ(extractor.GetDestination(), Cache());
    for (const wchar_t* sub : {L"Packages", L"Installer\\Graphic", L"Installer\\Language", L"Installer\\Eula",
                               L"Installer\\CommonCustomActions"})
        EXPECT_TRUE(Exists(Cache() + sub)) << testing::PrintToString(std::wstring(sub));
    EXPECT_FALSE(Exists(Cache() + L"Installer\\Configuration.icf")) << "written only when asked for";
    ASSERT_TRUE(config.WriteCachedConfiguration());

    const std::wstring generated = Cache() + L"Installer\\Configuration.icf";
    EXPECT_TRUE(IsReadOnly(generated));
    const std::string bytes = ReadBytes(generated);
    ASSERT_GE(bytes.size(), 2u);
    // The generated file starts with FF FE, the UTF-16 little-endian byte-order mark.
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    // Read back, the generated file holds the whole merged model.
    EXPECT_EQ(ReadModel(generated), config.WriteConfiguration());
    // Two packages: the payload's main package plus the merged add-on.
    ASSERT_EQ(config.GetPackageCount(), 2u);
    EXPECT_NE(config.WriteConfiguration().find(L"PACKAGEDIRECTORY=AddOn"), std::wstring::npos);
    // Drops the two mark bytes and reads the rest as 16-bit characters, which holds where wchar_t
    // is two bytes, as on Windows.
    const std::string text(bytes.begin() + 2, bytes.end());
    const std::wstring wide(reinterpret_cast<const wchar_t*>(text.data()), text.size() / 2);
    // rfind from position 0 can only match at the start, so a result of 0 shows the text begins
    // with the two generated comment lines and the GENERAL header.
    EXPECT_EQ(wide.rfind(L"//This is automatically generated configuration file.\n"
                         L"//It is merged from two separate configuration files.\n[GENERAL]\n",
                         0),
              0u);
}

TEST_F(WorkingLayoutTest, WithoutMergeTheCacheHoldsThePayloadCopy)
{
    WriteSetupFile(place / L"media\\Setup.exe", {{"Installer/Configuration.icf", Bytes(kPayloadConfiguration)}});
    ASSERT_EQ(extractor.OpenPayloadFrom(place / L"media\\Setup.exe", nullptr), PayloadResult::Success);
    extractor.SetWorkingFolder(Base());
    // The program path here is unquoted, and the named merge file was never written.
    config.ReadMergeOption(L"Setup.exe /MERGE=\"" + place / L"missing.icf" + L"\"");
    EXPECT_FALSE(config.HasMergeFile()) << "a missing merge file is ignored";
    std::wstring folder = Base();
    ASSERT_TRUE(config.PrepareWorkingLayout(folder));
    ASSERT_TRUE(config.UseCacheFolder(folder));
    ASSERT_TRUE(config.WriteCachedConfiguration());
    const std::wstring cached = Cache() + L"Installer\\Configuration.icf";
    // Without a merge, the cached file is the payload's configuration byte for byte, not a
    // rewritten model, and the extractor reports no install source.
    EXPECT_EQ(ReadBytes(cached), Bytes(kPayloadConfiguration));
    EXPECT_TRUE(IsReadOnly(cached));
    EXPECT_TRUE(extractor.GetInstallSource().empty());
}

TEST_F(WorkingLayoutTest, AnUnpackedSetupRemembersWhereItsFilesAre)
{
    // No payload, started from a folder outside the working folder.
    WriteBytes(place / L"media\\Setup.exe", "MZ no payload");
    WriteBytes(place / L"media\\Installer\\Configuration.icf", Bytes(kPayloadConfiguration));
    // Setup.exe here is a few bytes with no payload, so the configuration is picked up from
    // media\Installer beside it.
    ASSERT_EQ(extractor.OpenPayloadFrom(place / L"media\\Setup.exe", nullptr), PayloadResult::NoPayload);
    extractor.SetWorkingFolder(Base());
    std::wstring folder = Base();
    ASSERT_TRUE(config.PrepareWorkingLayout(folder));
    ASSERT_TRUE(config.UseCacheFolder(folder));
    EXPECT_FALSE(Exists(Cache() + L"Installer\\Graphic")) << "folders for unpacking only with a payload";
    ASSERT_TRUE(config.WriteCachedConfiguration());

    const std::wstring cached = Cache() + L"Installer\\Configuration.icf";
    EXPECT_TRUE(IsReadOnly(cached));
    std::wstring installSource;
    ReadModel(cached, &installSource);
    // The recorded install source is the folder Setup.exe was started from, with a trailing
    // backslash.
    EXPECT_EQ(installSource, place / L"media\\") << "the cached file carries the install source";
    const std::string bytes = ReadBytes(cached);
    const std::wstring wide(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
    EXPECT_NE(wide.find(L"\n//These are automatically generated internal settings.\n[_INTERNAL]\n_INSTALLSOURCE="),
              std::wstring::npos);
}

TEST_F(WorkingLayoutTest, AnUnpackedUtf8ConfigurationIsCachedAsUtf16WithItsSettings)
{
    // The settings are appended in UTF-16: the author's UTF-8 text is
    // written again as UTF-16 first, not left mixed with them.
    const std::vector<std::uint8_t> utf8 = EncodedText(kPayloadConfiguration, TextFileEncoding::Utf8, true);
    WriteBytes(place / L"media\\Setup.exe", "MZ no payload");
    WriteBytes(place / L"media\\Installer\\Configuration.icf", std::string(utf8.begin(), utf8.end()));
    ASSERT_EQ(extractor.OpenPayloadFrom(place / L"media\\Setup.exe", nullptr), PayloadResult::NoPayload);
    extractor.SetWorkingFolder(Base());
    std::wstring folder = Base();
    ASSERT_TRUE(config.PrepareWorkingLayout(folder));
    ASSERT_TRUE(config.UseCacheFolder(folder));
    ASSERT_TRUE(config.WriteCachedConfiguration());

    const std::string bytes = ReadBytes(Cache() + L"Installer\\Configuration.icf");
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    const std::wstring wide(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
    // find returning 0 shows that the converted author's text opens the file, ahead of the
    // appended settings.
    EXPECT_EQ(wide.find(kPayloadConfiguration), 0u) << "the author's text comes first";
    EXPECT_NE(wide.find(L"\n//These are automatically generated internal settings.\n[_INTERNAL]\n_INSTALLSOURCE="),
              std::wstring::npos);
    std::wstring installSource;
    ReadModel(Cache() + L"Installer\\Configuration.icf", &installSource);
    EXPECT_EQ(installSource, place / L"media\\");
}

// With no payload and no configuration file, preparation fails and the problem names the expected
// relative path.
TEST_F(WorkingLayoutTest, NoConfigurationOrNoMainPackageFails)
{
    WriteBytes(place / L"media\\Setup.exe", "MZ no payload");
    extractor.OpenPayloadFrom(place / L"media\\Setup.exe", nullptr);
    std::wstring folder = Base();
    EXPECT_FALSE(config.PrepareWorkingLayout(folder)) << "no configuration anywhere";
    EXPECT_EQ(FormatConfigurationProblem(config.Problem()), L"Installer\\Configuration.icf: missing");

    WriteBytes(place / L"media\\Installer\\Configuration.icf", Bytes(L"[GENERAL]\nMANUFACTURER=x\n"));
    // A new configuration reads the file written since. It has a GENERAL section but no package,
    // so no cache folder can be named.
    CConfiguration empty(extractor);
    EXPECT_FALSE(empty.PrepareWorkingLayout(folder)) << "no package, no cache folder";
    EXPECT_EQ(FormatConfigurationProblem(empty.Problem()), L"Installer\\Configuration.icf: no [PKGn] section");
}

TEST_F(WorkingLayoutTest, AnInstallerPackageWithoutProductCodeFails)
{
    // Repair and removal name a Windows Installer package by its product
    // code; only programs may do without one.
    struct Case
    {
        const char* what;
        const wchar_t* configuration;
        bool usable;
    };
    const Case cases[] = {
        {"main package without product code", L"[PKG1]\nPACKAGENAME=Main.msi\nPACKAGETYPE=MSI\n", false},
        {"add-on without product code",
         L"[GENERAL]\nADDONPACKAGES=PKG2\n[PKG1]\nPACKAGENAME=Main.msi\nPRODUCTGUID={10000000-0000-0000-0000-000000000011}\n"
         L"[PKG2]\nPACKAGENAME=AddOn.msi\nPACKAGETYPE=MSI\n",
         false},
        {"standard package of no type without product code",
         L"[PKG1]\nPACKAGENAME=Main.msi\nPRODUCTGUID={10000000-0000-0000-0000-000000000012}\n"
         L"[PKG2]\nPACKAGENAME=Runtime\n",
         false},
        {"program without product code",
         L"[GENERAL]\nTHIRDPARTYPACKAGES=PKG2\n[PKG1]\nPACKAGENAME=Main.msi\n"
         L"PRODUCTGUID={10000000-0000-0000-0000-000000000013}\n[PKG2]\nPACKAGENAME=Tool.exe\nPACKAGETYPE=EXE\n",
         true},
    };
    // One extractor serves every case; each case rewrites the media configuration and reads it
    // into a new CConfiguration.
    WriteBytes(place / L"media\\Setup.exe", "MZ no payload");
    extractor.OpenPayloadFrom(place / L"media\\Setup.exe", nullptr);
    extractor.SetWorkingFolder(Base());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteBytes(place / L"media\\Installer\\Configuration.icf", Bytes(c.configuration));
        CConfiguration read(extractor);
        std::wstring folder = Base();
        // Only the row whose package without PRODUCTGUID is an EXE listed under THIRDPARTYPACKAGES
        // is expected to prepare successfully.
        EXPECT_EQ(read.PrepareWorkingLayout(folder), c.usable);
    }

    // A merged add-on is held to the same rule.
    WriteBytes(place / L"media\\Installer\\Configuration.icf", Bytes(kPayloadConfiguration));
    WriteBytes(place / L"merge.icf",
               Bytes(L"[GENERAL]\nADDONPACKAGES=PKG1\n[PKG1]\nPACKAGENAME=AddOn.msi\nPACKAGEDIRECTORY=AddOn\n"));
    CConfiguration merging(extractor);
    merging.ReadMergeOption(L"Setup.exe /MERGE=\"" + place / L"merge.icf" + L"\"");
    ASSERT_TRUE(merging.HasMergeFile());
    std::wstring folder = Base();
    EXPECT_FALSE(merging.PrepareWorkingLayout(folder));
    EXPECT_EQ(FormatConfigurationProblem(merging.Problem()), place / L"merge.icf(3): [PKG1] has no PRODUCTGUID")
        << "the merge file and its line";
}
