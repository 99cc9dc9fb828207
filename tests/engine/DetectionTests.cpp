/*
 * Checks how the package engine judges installed products, required and blocking product rules,
 * run filters, platform removal and variant choice, against a machine the test controls.
 * CFakeEngine overrides the engine's queries for related products, operating-system kind and
 * WOW64, so a test sets up the machine by filling its product map and two fields. ReadConfig
 * fixtures parse configuration text into packages that the engine then reads and changes. Most
 * tests reuse one engine and one configuration across several steps, so each step depends on the
 * products and package fields that the step before it left.
 */
#include "engine/PackageEngine.h"

#include "tests/config/ConfigFixtures.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
// The machine as the tests want it: products per upgrade code, the
// operating-system kind and the processor's word size.
class CFakeEngine : public CPackageEngine
{
public:
    CFakeEngine() : CPackageEngine(nullptr, false) {}

    // Appends rather than replaces, so repeated calls for one upgrade code build a list in call
    // order. Tests that want exactly one product per code clear the map first or assign the vector
    // directly.
    void Install(const std::wstring& upgradeCode, const std::wstring& version, const std::wstring& productCode = L"{P}",
                 const std::wstring& name = L"Installed product")
    {
        products[upgradeCode].push_back({name, productCode, version});
    }

    // Fills `found` only when it arrives empty and the upgrade code has at least one product. An
    // unknown code, an emptied list or a non-empty `found` all return false and leave `found`
    // untouched, so erasing or clearing an entry makes the product absent.
    bool QueryRelatedProducts(const std::wstring& upgradeCode, std::vector<RelatedProduct>& found) override
    {
        const auto it = products.find(upgradeCode);
        if (!found.empty() || it == products.end() || it->second.empty())
            return false;
        found = it->second;
        return true;
    }
    int GetOsKind() override { return osKind; }
    bool IsWow64() override { return wow64; }

    // Each RelatedProduct is brace-initialised as name, product code and version, in that order,
    // here and in the tests below.
    std::map<std::wstring, std::vector<RelatedProduct>> products;
    // 0 is used as a system kind outside the engine's table. wow64 starts true, so by default the
    // processor counts as 64-bit.
    int osKind = 0;
    bool wow64 = true;
};

// Lists the names of the packages that remain after a filter, in configuration order. It stops at
// GetPackageCount, so removed packages do not appear until RestorePackages brings them back.
std::vector<std::wstring> Names(const ReadConfig& read)
{
    std::vector<std::wstring> names;
    for (size_t i = 0; i < read.config.GetPackageCount(); ++i)
        names.push_back(read.Package(i)->packageName);
    return names;
}
} // namespace

TEST(Detection, InstalledStatesCompareVersionsNumerically)
{
    CFakeEngine engine;
    ReadConfig read(L"[PKG1]\nPACKAGENAME=a\nUPGRADECODE={U}\nVERSION=2.0.0.0\n");
    CPackage& package = *read.Package(0);
    EXPECT_EQ(engine.GetInstalledState(package), NotInstalled);
    struct Case
    {
        const wchar_t* installed;
        const wchar_t* configured;
        int state;
    };
    const Case cases[] = {
        {L"2.0", L"2.0.0.0", SameInstalled},
        {L"2.0.1", L"2.0.0.9", NewerInstalled},
        {L"1.9", L"2.0", OlderInstalled},
        {L"not a version", L"0.0.0.0", SameInstalled},
    };
    for (const Case& c : cases)
    {
        // Install appends, so clearing first keeps exactly one installed product per row.
        engine.products.clear();
        engine.Install(L"{U}", c.installed);
        package.version = c.configured;
        // The streamed text names the installed version, so a failing row can be identified.
        EXPECT_EQ(engine.GetInstalledState(package), c.state) << testing::PrintToString(std::wstring(c.installed));
    }

    // Same or newer: skipped and deselected; reset starts from Install.
    package.version = L"2.0";
    engine.products.clear();
    engine.Install(L"{U}", L"2.0");
    package.action = ActionBlocked;
    // With reset false and the same version installed, a package that was ActionBlocked is
    // expected to become ActionSkip and lose its selection.
    engine.DetectInstalledStates(read.config, false);
    EXPECT_EQ(package.action, ActionSkip);
    EXPECT_FALSE(package.selected);
    engine.products.clear();
    package.action = ActionBlocked;
    // With reset true and nothing installed, the action starts again from ActionInstall instead of
    // keeping ActionBlocked, and the state falls back to NotInstalled.
    engine.DetectInstalledStates(read.config, true);
    EXPECT_EQ(package.action, ActionInstall);
    EXPECT_EQ(package.installedState, NotInstalled);
}

// The expected numbers are the codes DetectMainProductState returns. Each Install below adds to
// the same list, so every step sees all the earlier products as well.
TEST(Detection, MainProductStateDecidesTheRunMode)
{
    CFakeEngine engine;
    ReadConfig empty(L"[GENERAL]\nMANUFACTURER=x\n");
    EXPECT_EQ(engine.DetectMainProductState(empty.config), 0) << "no main package";

    ReadConfig read(L"[PKG1]\nPACKAGENAME=main\nUPGRADECODE={U}\nVERSION=2.0\nPRODUCTGUID={MAIN}\n");
    // Detection reads UPGRADECODE, VERSION and PRODUCTGUID from the only package, which acts as
    // the main package here.
    EXPECT_EQ(engine.DetectMainProductState(read.config), 2) << "nothing installed";
    engine.Install(L"{U}", L"3.0");
    EXPECT_EQ(engine.DetectMainProductState(read.config), 1) << "a newer product";
    engine.Install(L"{U}", L"2.0", L"{OTHER}");
    // The other product code differs from PRODUCTGUID {MAIN}, so a same-version product does not
    // count as the same product.
    EXPECT_EQ(engine.DetectMainProductState(read.config), 4) << "the last product decides: same version, other code";
    engine.Install(L"{U}", L"2.0", L"{MAIN}");
    EXPECT_EQ(engine.DetectMainProductState(read.config), 12) << "the same product";
    // An older product installed last gives the same result as having nothing installed.
    engine.Install(L"{U}", L"1.0");
    EXPECT_EQ(engine.DetectMainProductState(read.config), 2) << "an older product";
}

TEST(Detection, RequiredProducts)
{
    CFakeEngine engine;
    // The process id makes the manufacturer unique to this process; the stored compatible version
    // written below is removed again at the end.
    const std::wstring maker = L"InstallerTestRules" + std::to_wstring(::GetCurrentProcessId());
    ReadConfig read(L"[GENERAL]\nMANUFACTURER=" + maker +
                    L"\nMAINPACKAGE=PKG2\n"
                    L"[REQUIRED PRODUCT]\nUPGRADECODE={MIN}\nVERSIONMIN=2.0\n"
                    L"[REQUIRED PRODUCT]\nUPGRADECODE={MAX}\nVERSIONMAX=3.0\n"
                    L"[PKG1]\nPACKAGENAME=dependency\nUPGRADECODE={MAX}\nVERSION=3.5\nBACKWARDCOMPATIBLETOVERSION=2.5\n"
                    L"[PKG2]\nPACKAGENAME=main\nUPGRADECODE={M}\nVERSION=1.0\n");
    CPackage& main = *read.Package(1);
    ASSERT_EQ(main.packageName, L"main");
    // Both [REQUIRED PRODUCT] sections attach to main, the package that MAINPACKAGE names.
    ASSERT_EQ(main.requiredRules.size(), 2u);

    // {MIN}: only an installed product of at least 2.0 meets it.
    engine.Install(L"{MAX}", L"3.0");
    // {MAX} at 3.0 fits its VERSIONMAX, but {MIN} is not installed, so the rules are not met.
    EXPECT_FALSE(engine.RequiredProductsSatisfied(main, read.config));
    engine.Install(L"{MIN}", L"2.0");
    EXPECT_TRUE(engine.RequiredProductsSatisfied(main, read.config));
    // Assigning replaces the list; Install would append a second {MIN} product instead.
    engine.products[L"{MIN}"] = {{L"p", L"{P}", L"1.9"}};
    EXPECT_FALSE(engine.RequiredProductsSatisfied(main, read.config));
    // A package of this run of that version or later meets a rule with
    // only VERSIONMIN.
    read.Package(0)->upgradeCode = L"{MIN}";
    EXPECT_TRUE(engine.RequiredProductsSatisfied(main, read.config));
    read.Package(0)->upgradeCode = L"{MAX}";
    // Restores PKG1's code and puts {MIN} at 2.1, so the {MIN} rule stays met for the rest of the
    // test.
    engine.products[L"{MIN}"] = {{L"p", L"{P}", L"2.1"}};

    // {MAX} not installed: the package of this run provides 3.5, compatible
    // back to 2.5, which fits below 3.0.
    engine.products.erase(L"{MAX}");
    // PKG1's version 3.5 is above VERSIONMAX 3.0, but it is compatible back to 2.5, which is not
    // above 3.0, so the rule is met.
    EXPECT_TRUE(engine.RequiredProductsSatisfied(main, read.config));
    read.Package(0)->backwardCompatibleToVersion.clear();
    EXPECT_FALSE(engine.RequiredProductsSatisfied(main, read.config));
    // An installed 3.5 is too new unless its stored compatible version fits.
    engine.Install(L"{MAX}", L"3.5", L"{INSTALLEDMAX}");
    EXPECT_FALSE(engine.RequiredProductsSatisfied(main, read.config));
    ASSERT_TRUE(read.config.WriteBackwardsCompatibleVersion(L"{INSTALLEDMAX}", L"2.9"));
    EXPECT_TRUE(engine.RequiredProductsSatisfied(main, read.config)) << "the stored compatible version fits";
    // Removes the stored value so it does not outlast the test.
    read.config.DeleteProductKey(L"{INSTALLEDMAX}");
}

TEST(Detection, RequiredProductsFromAPackageOfThisRun)
{
    CFakeEngine engine;
    ReadConfig read(L"[GENERAL]\nMAINPACKAGE=PKG2\n"
                    L"[REQUIRED PRODUCT]\nUPGRADECODE={R}\n"
                    L"[PKG1]\nPACKAGENAME=runtime\nUPGRADECODE={R}\n"
                    L"[PKG2]\nPACKAGENAME=main\nUPGRADECODE={M}\n");
    CPackage& runtime = *read.Package(0);
    CPackage& main = *read.Package(1);
    ASSERT_EQ(main.requiredRules.size(), 1u);
    CProductRule& rule = *main.requiredRules.front();
    struct Case
    {
        const wchar_t* versionMin;
        const wchar_t* versionMax;
        const wchar_t* version;
        const wchar_t* backwardCompatible;
        bool met;
    };
    const Case cases[] = {
        {L"", L"", L"1.0", L"", true},
        {L"2.0", L"", L"2.0", L"", true},
        {L"2.0", L"", L"2.0.0.1", L"", true},
        {L"2.0", L"", L"1.9.9", L"", false},
        {L"", L"3.0", L"3.0", L"", true},
        {L"", L"3.0", L"3.1", L"", false},
        {L"", L"3.0", L"3.1", L"2.5", true},
        {L"", L"3.0", L"3.1", L"3.0.1", false},
        {L"2.0", L"3.0", L"2.5", L"", true},
        {L"2.0", L"3.0", L"1.5", L"1.0", false},
    };
    for (const Case& c : cases)
    {
        rule.versionMin = c.versionMin;
        rule.versionMax = c.versionMax;
        runtime.version = c.version;
        runtime.backwardCompatibleToVersion = c.backwardCompatible;
        EXPECT_EQ(engine.RequiredProductsSatisfied(main, read.config), c.met)
            << "min " << testing::PrintToString(std::wstring(c.versionMin)) << " max "
            << testing::PrintToString(std::wstring(c.versionMax)) << " package "
            << testing::PrintToString(std::wstring(c.version));
    }

    // Only a package that takes part in the run provides the product: a
    // selected one, or for the main package a Standard one still to install.
    rule.versionMin = L"1.0";
    rule.versionMax.clear();
    runtime.version = L"1.0";
    // Deselecting alone still leaves the runtime providing the product; setting its action to
    // ActionSkip removes it.
    runtime.selected = false;
    EXPECT_TRUE(engine.RequiredProductsSatisfied(main, read.config));
    runtime.action = ActionSkip;
    EXPECT_FALSE(engine.RequiredProductsSatisfied(main, read.config));
}

// FindBlockingProduct returns true when nothing blocks, and false with the blocker's name and
// version filled in. The five sections are: no bounds, only a maximum, a minimum above its
// maximum, a range, and one without an upgrade code.
TEST(Detection, BlockingProducts)
{
    CFakeEngine engine;
    ReadConfig read(L"[BLOCKING PRODUCT]\nUPGRADECODE={ANY}\n"
                    L"[BLOCKING PRODUCT]\nUPGRADECODE={OLD}\nVERSIONMAX=5.0\n"
                    L"[BLOCKING PRODUCT]\nUPGRADECODE={NONE}\nVERSIONMIN=6.0.0.0\nVERSIONMAX=5.0.0.0\n"
                    L"[BLOCKING PRODUCT]\nUPGRADECODE={RANGE}\nVERSIONMIN=1.0\nVERSIONMAX=2.0\n"
                    L"[BLOCKING PRODUCT]\n\n"
                    L"[PKG1]\nPACKAGENAME=main\nUPGRADECODE={M}\n"
                    L"[PKG2]\nPACKAGENAME=sibling\nUPGRADECODE={OLD}\nVERSION=4.0\n");
    CPackage& main = *read.Package(0);
    std::wstring name;
    std::wstring version;
    EXPECT_TRUE(engine.FindBlockingProduct(main, read.config, name, version))
        << "a package of this run with only VERSIONMAX never blocks";

    engine.Install(L"{NONE}", L"5.5");
    EXPECT_TRUE(engine.FindBlockingProduct(main, read.config, name, version)) << "min above max blocks nothing";
    // A version equal to VERSIONMAX blocks, so the maximum is inclusive.
    engine.Install(L"{OLD}", L"5.0", L"{P}", L"Old Tool");
    EXPECT_FALSE(engine.FindBlockingProduct(main, read.config, name, version));
    EXPECT_EQ(name, L"Old Tool");
    EXPECT_EQ(version, L"5.0");
    // 5.1 is above the maximum 5.0, so {OLD} no longer blocks.
    engine.products[L"{OLD}"] = {{L"Old Tool", L"{P}", L"5.1"}};
    EXPECT_TRUE(engine.FindBlockingProduct(main, read.config, name, version));
    // A rule without bounds blocks any installed version, even 0.1.
    engine.Install(L"{ANY}", L"0.1", L"{P}", L"Anything");
    EXPECT_FALSE(engine.FindBlockingProduct(main, read.config, name, version));
    EXPECT_EQ(name, L"Anything");

    // A selected package of this run inside both bounds blocks.
    engine.products.erase(L"{ANY}");
    // The sibling moves into {RANGE} at 1.5, between 1.0 and 2.0, so a package of this run now
    // blocks and is reported by its package name.
    read.Package(1)->upgradeCode = L"{RANGE}";
    read.Package(1)->version = L"1.5";
    EXPECT_FALSE(engine.FindBlockingProduct(main, read.config, name, version));
    EXPECT_EQ(name, L"sibling");
    read.Package(1)->selected = false;
    EXPECT_TRUE(engine.FindBlockingProduct(main, read.config, name, version));
}

// EvaluateRules returns whether any action changed. The [REQUIRED PRODUCT] section follows PKG1,
// so its rule reaches PKG2 and PKG3 but not main.
TEST(Detection, EvaluateRulesAndUpdates)
{
    CFakeEngine engine;
    ReadConfig read(L"[GENERAL]\nMAINPACKAGE=PKG1\nADDONPACKAGES=PKG3\n"
                    L"[PKG1]\nPACKAGENAME=main\nUPGRADECODE={M}\nVERSION=2.0\nPRODUCTGUID={MAIN}\n"
                    L"[REQUIRED PRODUCT]\nUPGRADECODE={RUNTIME}\nVERSIONMIN=1.0\n"
                    L"[PKG2]\nPACKAGENAME=dependent\nUPGRADECODE={D}\nPRODUCTGUID={DEP}\n"
                    L"[PKG3]\nPACKAGENAME=addon\nUPGRADECODE={A}\nVERSION=1.0\nPRODUCTGUID={ADD}\n");
    CPackage& main = *read.Package(0);
    CPackage& dependent = *read.Package(1);
    CPackage& addon = *read.Package(2);

    // The dependent Standard package lacks its runtime; the main package is
    // blocked by it.
    EXPECT_TRUE(engine.EvaluateRules(nullptr, read.config));
    EXPECT_EQ(dependent.action, ActionRequirementMissing);
    EXPECT_EQ(main.action, ActionBlocked);
    EXPECT_EQ(addon.action, ActionRequirementMissing) << "the rule applies to every package after it";
    // Once the dependent package may fail, it no longer blocks main.
    dependent.failedInstallationIgnored = true;
    engine.EvaluateRules(nullptr, read.config);
    EXPECT_EQ(main.action, ActionInstall) << "a package that may fail blocks nothing";

    // The runtime is now installed. The add-on's own version 1.0 is installed as well, so the
    // add-on is expected to be skipped.
    engine.Install(L"{RUNTIME}", L"1.0");
    engine.Install(L"{A}", L"1.0");
    EXPECT_TRUE(engine.EvaluateRules(nullptr, read.config));
    EXPECT_EQ(dependent.action, ActionInstall);
    EXPECT_EQ(addon.action, ActionSkip);
    EXPECT_FALSE(engine.EvaluateRules(nullptr, read.config)) << "nothing changes the second time";

    // UpdateAvailable is true while the main package is not installed at its version, and false
    // once {M} 2.0 is installed or when there is no configuration.
    EXPECT_TRUE(engine.UpdateAvailable(&read.config)) << "the main package may still be installed";
    engine.Install(L"{M}", L"2.0");
    EXPECT_FALSE(engine.UpdateAvailable(&read.config));
    EXPECT_FALSE(engine.UpdateAvailable(nullptr));
}

// Each row gets a fresh engine and configuration. Products listed in `installed` are put in at
// 1.0. The rows check that a blocker or a missing requirement reaches every package, including a
// second package sharing main's product code and an EXE package with no product code.
TEST(Detection, EvaluateRulesReachesEveryPackage)
{
    struct Case
    {
        const char* what;
        const wchar_t* configuration;
        std::vector<std::wstring> installed; // upgrade codes found on the machine, at 1.0
        bool changed;
        std::vector<int> actions; // in list order
        bool updateAvailable;
    };
    const Case cases[] = {
        {"one package, its blocker installed",
         L"[BLOCKING PRODUCT]\nUPGRADECODE={OLD}\n[PKG1]\nPACKAGENAME=main\nUPGRADECODE={M}\nPRODUCTGUID={MAIN}\n",
         {L"{OLD}"}, true, {ActionBlocked}, false},
        {"one package, its blocker absent",
         L"[BLOCKING PRODUCT]\nUPGRADECODE={OLD}\n[PKG1]\nPACKAGENAME=main\nUPGRADECODE={M}\nPRODUCTGUID={MAIN}\n",
         {}, false, {ActionInstall}, true},
        {"one package, its requirement missing",
         L"[REQUIRED PRODUCT]\nUPGRADECODE={RUNTIME}\n[PKG1]\nPACKAGENAME=main\nUPGRADECODE={M}\n"
         L"PRODUCTGUID={MAIN}\n",
         {}, true, {ActionRequirementMissing}, false},
        {"one package, its requirement installed",
         L"[REQUIRED PRODUCT]\nUPGRADECODE={RUNTIME}\n[PKG1]\nPACKAGENAME=main\nUPGRADECODE={M}\n"
         L"PRODUCTGUID={MAIN}\n",
         {L"{RUNTIME}"}, false, {ActionInstall}, true},
        {"two packages sharing a product code",
         L"[BLOCKING PRODUCT]\nUPGRADECODE={OLD}\n[PKG1]\nPACKAGENAME=main\nUPGRADECODE={M}\nPRODUCTGUID={SAME}\n"
         L"[PKG2]\nPACKAGENAME=second\nUPGRADECODE={S}\nPRODUCTGUID={SAME}\n",
         {L"{OLD}"}, true, {ActionBlocked, ActionBlocked}, false},
        {"main and a program without product code",
         L"[GENERAL]\nTHIRDPARTYPACKAGES=PKG2\n[BLOCKING PRODUCT]\nUPGRADECODE={OLD}\n"
         L"[PKG1]\nPACKAGENAME=main\nUPGRADECODE={M}\nPRODUCTGUID={MAIN}\n"
         L"[PKG2]\nPACKAGENAME=tool.exe\nPACKAGETYPE=EXE\n",
         {L"{OLD}"}, true, {ActionBlocked, ActionBlocked}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CFakeEngine engine;
        for (const std::wstring& upgradeCode : c.installed)
            engine.Install(upgradeCode, L"1.0");
        ReadConfig read(c.configuration);
        ASSERT_EQ(read.config.GetPackageCount(), c.actions.size());
        EXPECT_EQ(engine.EvaluateRules(nullptr, read.config), c.changed);
        for (size_t i = 0; i < c.actions.size(); ++i)
            EXPECT_EQ(read.Package(i)->action, c.actions[i]) << read.Package(i)->packageName;
        EXPECT_FALSE(engine.EvaluateRules(nullptr, read.config)) << "a second evaluation changes nothing";

        // A newly parsed configuration gives UpdateAvailable actions that the two evaluations
        // above have not changed.
        ReadConfig fresh(c.configuration);
        EXPECT_EQ(engine.UpdateAvailable(&fresh.config), c.updateAvailable);
    }
}

TEST(Detection, FiltersForEachKindOfRun)
{
    CFakeEngine engine;
    ReadConfig read(L"[GENERAL]\nMAINPACKAGE=PKG1\nADDONPACKAGES=PKG5\nTHIRDPARTYPACKAGES=PKG6\n"
                    L"[PKG1]\nPACKAGENAME=main\nUPGRADECODE={M}\nVERSION=1.0\n"
                    L"[PKG2]\nPACKAGENAME=always\nUPGRADECODE={S1}\nVERSION=1.0\n"
                    L"[PKG3]\nPACKAGENAME=never\nUPGRADECODE={S2}\nVERSION=1.0\nUNINSTALLMODE=NO\nREPAIR=0\n"
                    L"[PKG4]\nPACKAGENAME=same\nUPGRADECODE={S3}\nVERSION=1.0\nUNINSTALLMODE=IF_SAME_VERSION\n"
                    L"[PKG5]\nPACKAGENAME=addon\nUPGRADECODE={A}\n"
                    L"[PKG6]\nPACKAGENAME=external\n");
    for (const wchar_t* code : {L"{M}", L"{S1}", L"{S2}", L"{S3}"})
        engine.Install(code, L"1.0");
    engine.DetectInstalledStates(read.config, true);

    // The return value is the number of packages removed: 'never' (UNINSTALLMODE=NO), the
    // uninstalled add-on and the external package, leaving three of six.
    EXPECT_EQ(engine.FilterForUninstall(read.config), 3u);
    EXPECT_EQ(Names(read), (std::vector<std::wstring>{L"main", L"always", L"same"}));
    read.config.RestorePackages();
    engine.products[L"{S3}"] = {{L"p", L"{P}", L"0.9"}};
    engine.products.erase(L"{S1}");
    // The filter follows the changed products without a new DetectInstalledStates call. 'same' at
    // 0.9 no longer matches its 1.0, and 'always' is gone, so five are removed.
    EXPECT_EQ(engine.FilterForUninstall(read.config), 5u) << "another version of 'same' stays; 'always' is gone";
    EXPECT_EQ(Names(read), (std::vector<std::wstring>{L"main"}));
    read.config.RestorePackages();
    engine.Install(L"{S1}", L"1.0");
    engine.products[L"{S3}"] = {{L"p", L"{P}", L"1.0"}};
    // Puts the products back at 1.0 and detects again before repair is filtered.
    engine.DetectInstalledStates(read.config, true);

    EXPECT_EQ(engine.FilterForRepair(read.config), 3u) << "REPAIR=0 and products not installed are left out";
    EXPECT_EQ(Names(read), (std::vector<std::wstring>{L"main", L"always", L"same"}));
    read.config.RestorePackages();

    // The four installed packages are removed, leaving the add-on and the external package, which
    // are not installed.
    EXPECT_EQ(engine.FilterForInstall(read.config), 4u) << "installed packages are deselected";
    EXPECT_EQ(Names(read), (std::vector<std::wstring>{L"addon", L"external"}));
    read.config.RestorePackages();
    // RestorePackages brings back all six after the filters.
    EXPECT_EQ(read.config.GetPackageCount(), 6u);
}

TEST(Detection, ForeignPlatformPackagesAreRemovedForGood)
{
    CFakeEngine engine;
    ReadConfig read(L"[PKG1]\nPACKAGENAME=main\nTARGETSYSTEM=32\nTARGETOSS=win7\n"
                    L"[PKG2]\nPACKAGENAME=x86\nTARGETSYSTEM=32\n"
                    L"[PKG3]\nPACKAGENAME=x64\nTARGETSYSTEM=64\n"
                    L"[PKG4]\nPACKAGENAME=win7\nTARGETOSS=win7\n"
                    L"[PKG5]\nPACKAGENAME=any\n");
    engine.wow64 = true;
    engine.osKind = 0; // a system outside the table, Windows 8 for example
    // With WOW64, 'x86' goes, and 'win7' goes on an unlisted system. 'main', listed first, stays
    // although neither of its targets fits.
    EXPECT_EQ(engine.RemoveForeignPlatformPackages(read.config), 2u);
    EXPECT_EQ(Names(read), (std::vector<std::wstring>{L"main", L"x64", L"any"}));

    ReadConfig seven(L"[PKG1]\nPACKAGENAME=main\n[PKG2]\nPACKAGENAME=x64\nTARGETSYSTEM=64\n"
                     L"[PKG3]\nPACKAGENAME=win7\nTARGETOSS=winxp,win7\n");
    engine.wow64 = false;
    engine.osKind = Icf::Win7;
    // Without WOW64 on Windows 7, only 'x64' goes. 'win7' stays because its list includes win7.
    EXPECT_EQ(engine.RemoveForeignPlatformPackages(seven.config), 1u);
    EXPECT_EQ(Names(seven), (std::vector<std::wstring>{L"main", L"win7"}));
}

TEST(Detection, VariantsOverrideThePackage)
{
    CFakeEngine engine;
    engine.osKind = Icf::WinXP;
    ReadConfig read(L"[PKG1]\nPACKAGENAME=App.msi\nPACKAGEDIRECTORY=App\nPACKAGETYPE=MSI\nEXETIMEOUT=30\n"
                    L"[VARIANT1-1]\nVARIANTNAME=ignored.msi\n" // no selector: never chosen
                    L"[VARIANT1-2]\nSELECTINGLANGUAGES=1031\nVARIANTNAME=App_de.msi\nVARIANTDIRECTORY=German\n"
                    L"TRANSFORMSREQUIRED=1\n"
                    L"[VARIANT1-3]\nSELECTINGOSS=winxp\nVARIANTTYPE=EXE\nEXETIMEOUT=5\n");
    const CPackage& package = *read.Package(0);
    // At 1031, variant 2 matches by language and is chosen, although variant 3's WinXP selector
    // also fits.
    EXPECT_EQ(engine.SelectVariant(package, 1031)->name, L"App_de.msi");
    // The path joins the package directory, the variant directory and the variant name.
    EXPECT_EQ(engine.GetPackageRelativePath(package, 1031), L"Packages\\App\\German\\App_de.msi");
    EXPECT_TRUE(engine.GetTransformsRequired(package, 1031));
    // The variant sets no timeout, so the package's 30 seconds is used, in milliseconds.
    EXPECT_EQ(engine.GetExeTimeout(package, 1031), 30000);
    EXPECT_EQ(engine.GetEffectivePackageType(package, 1031), static_cast<int>(PackageType::None))
        << "a selected variant's type counts even when it has none";

    // 1033 matches no language, so the WinXP selector picks variant 3. Its EXETIMEOUT of 5 becomes
    // 5000 ms.
    EXPECT_EQ(engine.SelectVariant(package, 1033)->number, 3);
    EXPECT_EQ(engine.GetExeTimeout(package, 1033), 5000);
    EXPECT_EQ(engine.GetEffectivePackageType(package, 1033), static_cast<int>(PackageType::Exe));
    // Variant 3 has no name or directory, so the path falls back to the package's own, under
    // "Setup".
    EXPECT_EQ(engine.GetPackageRelativePath(package, 1033), L"Packages\\App\\Setup\\App.msi");

    engine.osKind = 0;
    // With an unknown system and language 0, no variant is chosen and the package's own MSI type
    // applies.
    EXPECT_EQ(engine.SelectVariant(package, 0), nullptr);
    EXPECT_EQ(engine.GetEffectivePackageType(package, 0), static_cast<int>(PackageType::Msi));
    EXPECT_EQ(engine.GetPackageRelativePath(package, 0), L"Packages\\App\\Setup\\App.msi");
}
