/*
 * Tests merging a second configuration file into a base model read from kBase. Each test writes
 * the merge text into a temporary merge.icf and calls MergeConfiguration on the base. It then
 * inspects package directories and kinds, required-product rules, autostart records, the
 * manufacturer and the install source. The cases cover add-ons of higher, equal, lower and new
 * versions, the main package, packages the merge passes over, and every text encoding.
 */
#include "tests/config/ConfigFixtures.h"

#include "payload/PayloadResult.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

using namespace TestFiles;

namespace
{
std::string AsString(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The base has main package PKG1 and add-on PKG2 at version 1.5 with product code
// {20000000-0000-0000-0000-000000000002}; the merge cases are set against that version and code.
const wchar_t kBase[] =
    L"[GENERAL]\nMANUFACTURER=Example Corp\nMAINPACKAGE=PKG1\nADDONPACKAGES=PKG2\n"
    L"[PKG1]\nPACKAGENAME=Main.msi\nPACKAGEDIRECTORY=Main\nVERSION=2.0\n"
    L"PRODUCTGUID={10000000-0000-0000-0000-000000000001}\n"
    L"[PKG2]\nPACKAGENAME=Tools.msi\nPACKAGEDIRECTORY=Tools\nVERSION=1.5\n"
    L"PRODUCTGUID={20000000-0000-0000-0000-000000000002}\n";

// A merge file whose add-on has the given version and product code.
std::wstring MergeFile(const std::wstring& version, const std::wstring& productCode)
{
    // The REQUIRED PRODUCT rule names the merge file's own PKG1. Of the two AUTOSTART records only
    // the first carries the add-on's product code, so tests can tell which records travel with the
    // package.
    return L"[GENERAL]\nADDONPACKAGES=PKG1\nMANUFACTURER=Ignored\n"
           L"[REQUIRED PRODUCT]\nUPGRADECODE={30000000-0000-0000-0000-000000000003}\nAFFECTEDPKGS=PKG1\n"
           L"[AUTOSTART]\nPRODUCTGUID=" + productCode + L"\nCOMMANDLINE=/start\n"
           L"[AUTOSTART]\nPRODUCTGUID={99999999-0000-0000-0000-000000000009}\n"
           L"[PKG1]\nPACKAGENAME=Tools.msi\nPACKAGEDIRECTORY=Tools2\nVERSION=" + version +
           L"\nPRODUCTGUID=" + productCode + L"\n";
}

// Holds a temporary folder and a base configuration. Each Merge call overwrites the same
// merge.icf, so a later merge reads only the latest text.
struct MergeCase
{
    CTempFolder place;
    ReadConfig base{kBase};

    bool Merge(const std::wstring& text) { return Merge(IcfBytes(text)); }
    bool Merge(const std::vector<std::uint8_t>& bytes)
    {
        WriteBytes(place / L"merge.icf", AsString(bytes));
        return base.config.MergeConfiguration(place / L"merge.icf");
    }
    // Package directories in model order show both which packages were kept and where a merged one
    // landed.
    std::vector<std::wstring> Directories() const
    {
        std::vector<std::wstring> directories;
        for (size_t i = 0; i < base.config.GetPackageCount(); ++i)
            directories.push_back(base.Package(i)->directory);
        return directories;
    }
};
} // namespace

TEST(ConfigurationMerge, AHigherVersionReplacesThePackageAndBringsItsRecords)
{
    MergeCase merge;
    ASSERT_TRUE(merge.Merge(MergeFile(L"1.6", L"{20000000-0000-0000-0000-000000000002}")));
    EXPECT_EQ(merge.Directories(), (std::vector<std::wstring>{L"Main", L"Tools2"})) << "replaced, and at the end";
    const CPackage& added = *merge.base.Package(1);
    EXPECT_EQ(added.kind, PackageKind::AddOn);
    ASSERT_EQ(merge.base.config.RequiredRules().size(), 1u);
    // The rule's affected package, the merge file's PKG1, now resolves to the package at index 1
    // of the base.
    EXPECT_EQ(added.requiredRules, std::vector<CProductRule*>{merge.base.config.RequiredRules()[0].get()});
    ASSERT_EQ(merge.base.config.GetAutostartCount(), 1u) << "only the autostart of the merged product moves";
    EXPECT_EQ(merge.base.config.GetManufacturer(), L"Example Corp") << "GENERAL of a merge file is ignored";
}

TEST(ConfigurationMerge, AMergeFileInAnyEncodingMergesTheSame)
{
    for (const TextFileForm& form : kTextFileForms)
    {
        MergeCase merge;
        const std::wstring text = MergeFile(L"1.6", L"{20000000-0000-0000-0000-000000000002}");
        ASSERT_TRUE(merge.Merge(EncodedText(text, form.encoding, form.byteOrderMark))) << form.name;
        EXPECT_EQ(merge.Directories(), (std::vector<std::wstring>{L"Main", L"Tools2"})) << form.name;
        EXPECT_EQ(merge.base.config.RequiredRules().size(), 1u) << form.name;
        EXPECT_EQ(merge.base.config.GetAutostartCount(), 1u) << form.name;
    }
}

// 1.4 is lower, 1.5 is equal, and an empty version compares as 0.0.0.0. None of them replaces
// Tools, and the package's rule and autostart are not brought in either.
TEST(ConfigurationMerge, ALowerOrEqualVersionLeavesThePackage)
{
    for (const wchar_t* version : {L"1.4", L"1.5", L""})
    {
        MergeCase merge;
        ASSERT_TRUE(merge.Merge(MergeFile(version, L"{20000000-0000-0000-0000-000000000002}")));
        EXPECT_EQ(merge.Directories(), (std::vector<std::wstring>{L"Main", L"Tools"})) << version;
        EXPECT_TRUE(merge.base.config.RequiredRules().empty());
        EXPECT_EQ(merge.base.config.GetAutostartCount(), 0u);
    }
}

// A product code the base lacks brings the add-on in after the existing packages, even at the
// lower version 1.0, and the main package index is unchanged.
TEST(ConfigurationMerge, ANewAddOnIsAppended)
{
    MergeCase merge;
    ASSERT_TRUE(merge.Merge(MergeFile(L"1.0", L"{40000000-0000-0000-0000-000000000004}")));
    EXPECT_EQ(merge.Directories(), (std::vector<std::wstring>{L"Main", L"Tools", L"Tools2"}));
    EXPECT_EQ(merge.base.config.GetMainPackageIndex(), 0u);
}

// The merged add-on carries the main package's product code with a far higher version, yet the
// main package stays first and keeps kind Main.
TEST(ConfigurationMerge, TheMainPackageIsNeverReplaced)
{
    MergeCase merge;
    ASSERT_TRUE(merge.Merge(MergeFile(L"9.0", L"{10000000-0000-0000-0000-000000000001}")));
    EXPECT_EQ(merge.Directories(), (std::vector<std::wstring>{L"Main", L"Tools"}));
    EXPECT_EQ(merge.base.Package(0)->kind, PackageKind::Main);
}

// The merge file's main package PKG1 and the unlisted PKG2 and PKG3 are dropped. PKG4, named by
// THIRDPARTYPACKAGES in a second GENERAL section after the packages, is appended as External.
TEST(ConfigurationMerge, MainAndStandardPackagesOfTheMergeFileAreIgnored)
{
    MergeCase merge;
    ASSERT_TRUE(merge.Merge(L"[GENERAL]\nMAINPACKAGE=PKG1\n[PKG1]\nPACKAGEDIRECTORY=Other\n"
                            L"[PKG2]\nPACKAGEDIRECTORY=Standard\n[PKG3]\nPACKAGEDIRECTORY=Third\n"
                            L"[GENERAL]\nTHIRDPARTYPACKAGES=PKG4\n[PKG4]\nPACKAGEDIRECTORY=Driver\n"));
    EXPECT_EQ(merge.Directories(), (std::vector<std::wstring>{L"Main", L"Tools", L"Driver"}));
    EXPECT_EQ(merge.base.Package(2)->kind, PackageKind::External);
}

// The extractor's install source stands until a merge file carries _INSTALLSOURCE in its
// [_INTERNAL] section, which then replaces it. A missing merge file makes MergeConfiguration
// return false.
TEST(ConfigurationMerge, InstallSourceComesOnlyFromAMergeFileThatHasOne)
{
    MergeCase merge;
    merge.base.extractor.SetInstallSource(L"D:\\media\\");
    ASSERT_TRUE(merge.Merge(MergeFile(L"1.0", L"{40000000-0000-0000-0000-000000000004}")));
    EXPECT_EQ(merge.base.config.GetInstallSource(), L"D:\\media\\");
    ASSERT_TRUE(merge.Merge(L"[_INTERNAL]\n_INSTALLSOURCE=E:\\other\\\n"));
    EXPECT_EQ(merge.base.config.GetInstallSource(), L"E:\\other\\");
    EXPECT_FALSE(merge.base.config.MergeConfiguration(merge.place / L"missing.icf"));
}
