// Which configured products are installed and in which versions, which
// packages fit this system, and which may run under the product rules.
#include "engine/PackageEngine.h"

#include "config/Configuration.h"
#include "config/IcfSyntax.h"
#include "config/VersionNumber.h"

#include <msi.h>
#include <shlobj.h>

#include <algorithm>

namespace
{
constexpr DWORD kProductInfoSize = 260;

bool ProductInfo(const std::wstring& productCode, const wchar_t* property, std::wstring& value)
{
    wchar_t buffer[kProductInfoSize] = {};
    DWORD length = kProductInfoSize;
    // A value longer than the buffer makes the call fail, so the property counts as unread and
    // value keeps its old contents.
    if (::MsiGetProductInfoW(productCode.c_str(), property, buffer, &length) != ERROR_SUCCESS)
        return false;
    value = buffer;
    return true;
}

// v >= minimum, or no minimum.
bool NotBelow(const std::wstring& version, const std::wstring& minimum)
{
    // These helpers read CompareVersionNumbers(a, b) as non-negative when b is not lower than a.
    // An empty minimum always passes.
    return minimum.empty() || CompareVersionNumbers(minimum, version) >= 0;
}

// v <= maximum (with a maximum).
bool NotAbove(const std::wstring& version, const std::wstring& maximum)
{
    // Unlike NotBelow, an empty maximum gets no special case here, so callers check for emptiness
    // first.
    return CompareVersionNumbers(version, maximum) >= 0;
}

std::vector<CPackage*> PackagesOf(const CConfiguration& configuration)
{
    std::vector<CPackage*> packages;
    CPackage* package = nullptr;
    // GetPackage returns false past the last index, which ends the walk; the result keeps index
    // order.
    for (size_t i = 0; configuration.GetPackage(i, package); ++i)
        packages.push_back(package);
    return packages;
}

// Tests bit `kind` of the mask, so kind 2 checks the value 4. The unknown system, kind 0, never
// matches.
bool OsInSet(unsigned systems, int kind) { return kind != 0 && (systems & (1u << kind)) != 0; }
} // namespace

// --- System ------------------------------------------------------------------------------

bool CPackageEngine::QueryRelatedProducts(const std::wstring& upgradeCode, std::vector<RelatedProduct>& products)
{
    // The list must start empty, and an empty upgrade code finds nothing.
    if (!products.empty() || upgradeCode.empty())
        return false;
    // Product codes are GUID strings of 38 characters plus the terminator.
    wchar_t productCode[39] = {};
    for (DWORD index = 0; ::MsiEnumRelatedProductsW(upgradeCode.c_str(), 0, index, productCode) == ERROR_SUCCESS;
         ++index)
    {
        RelatedProduct product;
        product.productCode = productCode;
        ProductInfo(product.productCode, INSTALLPROPERTY_VERSIONSTRING, product.versionString);
        const bool named = ProductInfo(product.productCode, INSTALLPROPERTY_INSTALLEDPRODUCTNAME, product.productName);
        products.push_back(std::move(product));
        // A product whose name cannot be read is still kept, but enumeration stops after it.
        if (!named)
            break;
    }
    return !products.empty();
}

bool CPackageEngine::GetOsVersion(OSVERSIONINFOEXW& version)
{
    return ::GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&version)) != FALSE;
}

void CPackageEngine::QueryNativeSystemInfo(SYSTEM_INFO& info)
{
    using NativeInfo = void(WINAPI*)(SYSTEM_INFO*);
    const auto native = reinterpret_cast<NativeInfo>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "GetNativeSystemInfo")));
    if (native)
        native(&info);
    else
        ::GetSystemInfo(&info);
}

int CPackageEngine::GetOsKind()
{
    OSVERSIONINFOEXW version{};
    version.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXW);
    bool extended = GetOsVersion(version);
    if (!extended)
    {
        // Retried with the smaller structure size. Without the extended fields no product type is
        // known, so workstation stays false.
        version = OSVERSIONINFOEXW{};
        version.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
        if (!GetOsVersion(version))
            return 0;
    }
    // Without the product type only 5.1 and 5.0 are recognised, and server editions of 6.0 and 6.1
    // give 0.
    const bool workstation = extended && version.wProductType == VER_NT_WORKSTATION;
    const DWORD major = version.dwMajorVersion;
    const DWORD minor = version.dwMinorVersion;
    if (major == 6 && minor == 1 && workstation)
        return Icf::Win7;
    if (major == 6 && minor == 0 && workstation)
        return Icf::WinVista;
    if (major == 5 && minor == 1)
        return Icf::WinXP;
    if (major == 5 && minor == 2 && workstation)
    {
        SYSTEM_INFO info{};
        QueryNativeSystemInfo(info);
        // Version 5.2 on a workstation counts as XP only on a 64-bit processor; any other 5.2
        // gives 0.
        return info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ? static_cast<int>(Icf::WinXP) : 0;
    }
    if (major == 5 && minor == 0)
        return Icf::Win2000;
    return 0;
}

bool CPackageEngine::IsWow64()
{
#if INSTALLER_64BIT
    // True here means a 64-bit system. A 64-bit build always reports it; a 32-bit build does so
    // only under WOW64, and gives false when IsWow64Process is absent.
    return true;
#else
    using IsWow64Function = BOOL(WINAPI*)(HANDLE, PBOOL);
    const auto isWow64Process = reinterpret_cast<IsWow64Function>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "IsWow64Process")));
    BOOL wow64 = FALSE;
    return isWow64Process && isWow64Process(::GetCurrentProcess(), &wow64) && wow64 == TRUE;
#endif
}

bool CPackageEngine::IsAdministrator() { return ::IsUserAnAdmin() == TRUE; }

// --- Installed states -----------------------------------------------------------------

int CPackageEngine::GetInstalledState(const CPackage& package)
{
    std::vector<RelatedProduct> products;
    if (!QueryRelatedProducts(package.upgradeCode, products))
        return NotInstalled;
    // Only the first related product is compared. A negative result means the installed version is
    // the higher one.
    const int c = CompareVersionNumbers(products.front().versionString, package.version);
    return c < 0 ? NewerInstalled : c == 0 ? SameInstalled : OlderInstalled;
}

void CPackageEngine::DetectInstalledStates(CConfiguration& configuration, bool reset)
{
    for (CPackage* package : PackagesOf(configuration))
    {
        if (reset)
            package->action = ActionInstall;
        package->installedState = GetInstalledState(*package);
        // An equal or higher installed version turns the package off. With reset false, other
        // packages keep their current action.
        if (package->installedState == SameInstalled || package->installedState == NewerInstalled)
        {
            package->action = ActionSkip;
            package->selected = false;
        }
    }
}

int CPackageEngine::DetectMainProductState(CConfiguration& configuration)
{
    CPackage* main = nullptr;
    if (!configuration.GetPackage(configuration.GetMainPackageIndex(), main))
        return 0;
    std::vector<RelatedProduct> products;
    if (!QueryRelatedProducts(main->upgradeCode, products))
        return 2;
    int state = 2;
    for (const RelatedProduct& product : products)
    {
        const int c = CompareVersionNumbers(product.versionString, main->version);
        // Each related product overwrites state, so the last one decides. It gives 1 when newer
        // than the main package and 2 when older. For the same version it gives 12 under the main
        // product code and 4 under another.
        state = c < 0 ? 1 : c > 0 ? 2 : product.productCode == main->productCode ? 12 : 4;
    }
    return state;
}

// --- Rules ---------------------------------------------------------------------------------

bool CPackageEngine::RequiredProductsSatisfied(const CPackage& package, CConfiguration& configuration)
{
    for (const CProductRule* rule : package.requiredRules)
    {
        std::vector<RelatedProduct> products;
        // An installed product meets the rule when it is at least the minimum and either it or its
        // recorded backwards-compatible version is not above the maximum.
        if (QueryRelatedProducts(rule->upgradeCode, products))
        {
            const RelatedProduct& installed = products.front();
            const std::wstring& v = installed.versionString;
            std::wstring compatible;
            const bool upperMet =
                rule->versionMax.empty() || NotAbove(v, rule->versionMax) ||
                (configuration.ReadBackwardsCompatibleVersion(installed.productCode, compatible) &&
                 NotAbove(compatible, rule->versionMax));
            if (NotBelow(v, rule->versionMin) && upperMet)
                continue;
        }
        // Otherwise a package in this configuration must provide the product: one that is
        // selected, or, for the main package, a standard package about to be installed. Only the
        // first match is checked.
        const CPackage* provider = nullptr;
        for (const CPackage* candidate : PackagesOf(configuration))
        {
            if (candidate->upgradeCode == rule->upgradeCode &&
                (candidate->selected || (candidate->kind == PackageKind::Standard &&
                                         candidate->action == ActionInstall && package.kind == PackageKind::Main)))
            {
                provider = candidate;
                break;
            }
        }
        if (!provider)
            return false;
        // As for an installed product: no maximum, or this version, or the
        // oldest version the package stands in for, is not above it.
        const bool upperMet = rule->versionMax.empty() || NotAbove(provider->version, rule->versionMax) ||
                              (!provider->backwardCompatibleToVersion.empty() &&
                               NotAbove(provider->backwardCompatibleToVersion, rule->versionMax));
        if (!NotBelow(provider->version, rule->versionMin) || !upperMet)
            return false;
    }
    return true;
}

bool CPackageEngine::FindBlockingProduct(const CPackage& package, CConfiguration& configuration, std::wstring& name,
                                         std::wstring& version)
{
    for (const CProductRule* rule : package.blockingRules)
    {
        // Rules without an upgrade code are ignored.
        if (rule->upgradeCode.empty())
            continue;
        const bool bounded = !rule->versionMin.empty() || !rule->versionMax.empty();
        std::vector<RelatedProduct> products;
        if (QueryRelatedProducts(rule->upgradeCode, products))
        {
            const RelatedProduct& installed = products.front();
            // An installed product blocks when the rule has no bounds or its version lies inside
            // them; a one-sided range counts here.
            const bool blocks = !bounded || (NotBelow(installed.versionString, rule->versionMin) &&
                                             (rule->versionMax.empty() || NotAbove(installed.versionString, rule->versionMax)));
            // False means blocked; name and version then describe the product or package that
            // blocks.
            if (blocks)
            {
                name = installed.productName;
                version = installed.versionString;
                return false;
            }
            // Once a related product is installed, the configured packages are not consulted for
            // this rule.
            continue;
        }
        for (const CPackage* candidate : PackagesOf(configuration))
        {
            if (!candidate->selected || candidate->upgradeCode != rule->upgradeCode)
                continue;
            // For a selected configured package, a bounded rule blocks only when it has both a
            // minimum and a maximum and the version lies between them. Only the first selected
            // package with that upgrade code is checked.
            const bool blocks = !bounded || (!rule->versionMin.empty() && !rule->versionMax.empty() &&
                                             NotBelow(candidate->version, rule->versionMin) &&
                                             NotAbove(candidate->version, rule->versionMax));
            if (blocks)
            {
                name = candidate->packageName;
                version = candidate->version;
                return false;
            }
            break;
        }
    }
    return true;
}

bool CPackageEngine::DependentPackageBlocked(const CPackage& package, CConfiguration& configuration)
{
    // Only the main package depends on the standard packages' outcomes.
    if (package.kind != PackageKind::Main)
        return false;
    for (const CPackage* other : PackagesOf(configuration))
        if (other->kind == PackageKind::Standard && !other->failedInstallationIgnored &&
            (other->action == ActionRequirementMissing || other->action == ActionBlocked))
            return true;
    return false;
}

bool CPackageEngine::EvaluatePackage(CPackage& p, CConfiguration& configuration)
{
    const int state = GetInstalledState(p);
    const int before = p.action;
    std::wstring name;
    std::wstring version;
    // The checks run in order, so a missing requirement wins over blocking, and blocking wins over
    // the installed state.
    if (!RequiredProductsSatisfied(p, configuration))
        p.action = ActionRequirementMissing;
    else if (!FindBlockingProduct(p, configuration, name, version) || DependentPackageBlocked(p, configuration))
        p.action = ActionBlocked;
    else if (state == NotInstalled)
        p.action = ActionInstall;
    else
    {
        // Installed standard packages keep their current action. Any other kind is skipped when an
        // equal or higher version is installed, and installed otherwise.
        if (p.kind != PackageKind::Standard)
            p.action = state == SameInstalled || state == NewerInstalled ? ActionSkip : ActionInstall;
        return false; // only the rule outcomes above count as a change
    }
    // Returns whether a rule outcome changed the action.
    return p.action != before;
}

bool CPackageEngine::EvaluateRules(const CPackage* target, CConfiguration& configuration)
{
    const std::vector<CPackage*> packages = PackagesOf(configuration);
    std::vector<const CPackage*> evaluated;
    const auto evaluateOthers = [&](const CPackage& t) {
        bool changed = false;
        for (CPackage* p : packages)
        {
            // Packages sharing the target's product code, the target included, are skipped.
            if (p->productCode == t.productCode)
                continue;
            // The evaluation is written first so it still runs when changed is already true.
            changed = EvaluatePackage(*p, configuration) || changed;
            evaluated.push_back(p);
        }
        return changed;
    };
    // With a target, only the packages other than it are evaluated, once each.
    if (target)
        return evaluateOthers(*target);

    // Each pass decides the packages other than its target, so the main
    // package (first in the list) is decided again once the others' outcomes
    // are known. A package no pass reached (the only one, or one sharing its
    // product code with all others) still has its own rules applied, once.
    bool changed = false;
    for (const CPackage* t : packages)
        changed = evaluateOthers(*t) || changed;
    for (CPackage* p : packages)
        if (std::find(evaluated.begin(), evaluated.end(), p) == evaluated.end())
            changed = EvaluatePackage(*p, configuration) || changed;
    return changed;
}

bool CPackageEngine::UpdateAvailable(CConfiguration* configuration)
{
    // Nothing is reported while working in place or without a configuration.
    if (!configuration || configuration->IsWorkingInPlace())
        return false;
    EvaluateRules(nullptr, *configuration);
    for (const CPackage* package : PackagesOf(*configuration))
        if (package->kind != PackageKind::Standard && package->action == ActionInstall)
            return true;
    return false;
}

// --- Filters -------------------------------------------------------------------------------

template <typename Condition>
size_t CPackageEngine::RemoveFromRun(CConfiguration& configuration, bool keep, Condition remove)
{
    size_t removed = 0;
    CPackage* package = nullptr;
    // The index advances only when the package stays, because a removal moves the next package to
    // the same index.
    for (size_t i = 0; configuration.GetPackage(i, package);)
    {
        if (remove(*package))
        {
            configuration.RemovePackageAt(i, keep);
            ++removed;
        }
        else
            ++i;
    }
    return removed;
}

size_t CPackageEngine::FilterForInstall(CConfiguration& configuration)
{
    // The package list is snapshotted before anything is removed.
    configuration.SnapshotPackages();
    return RemoveFromRun(configuration, true, [](const CPackage& p) { return !p.selected; });
}

size_t CPackageEngine::FilterForRepair(CConfiguration& configuration)
{
    configuration.SnapshotPackages();
    return RemoveFromRun(configuration, true, [](const CPackage& p) {
        // The main package always stays; others stay only when marked for repair and installed in
        // exactly their version.
        return p.kind != PackageKind::Main && (!p.repair || p.installedState != SameInstalled);
    });
}

size_t CPackageEngine::FilterForUninstall(CConfiguration& configuration)
{
    configuration.SnapshotPackages();
    return RemoveFromRun(configuration, true, [this](const CPackage& p) {
        // The main package stays, add-ons and external packages always go, and standard packages
        // follow their uninstall mode.
        switch (p.kind)
        {
        case PackageKind::Main: return false;
        case PackageKind::AddOn:
        case PackageKind::External: return true;
        case PackageKind::Standard: break;
        }
        switch (p.uninstallMode)
        {
        case UninstallMode::Always:
        {
            std::vector<RelatedProduct> products;
            // With mode Always, a standard package is removed only when nothing with its upgrade
            // code is installed.
            return !QueryRelatedProducts(p.upgradeCode, products);
        }
        case UninstallMode::IfSameVersion:
            // Removed together with the product only when exactly this
            // version is installed.
            return GetInstalledState(p) != SameInstalled;
        case UninstallMode::No: break;
        }
        // Mode No removes the package from the run.
        return true;
    });
}

size_t CPackageEngine::RemoveForeignPlatformPackages(CConfiguration& configuration)
{
    const bool wow64 = IsWow64();
    const int kind = GetOsKind();
    return RemoveFromRun(configuration, false, [wow64, kind](const CPackage& p) {
        if (p.kind == PackageKind::Main)
            return false;
        // The main package always stays. A package for the other bitness goes, and so does one
        // whose system set excludes the current system. An unknown system (kind 0) removes every
        // package that has a system set.
        return (p.targetSystem == TargetSystem::Bits32 && wow64) || (p.targetSystem == TargetSystem::Bits64 && !wow64) ||
               (p.targetOss != 0 && !OsInSet(p.targetOss, kind));
    });
}

// --- Variants ---------------------------------------------------------------------------------

const CVariant* CPackageEngine::SelectVariant(const CPackage& package, long language)
{
    if (package.variants.empty())
        return nullptr;
    const int kind = GetOsKind();
    for (const auto& variant : package.variants)
    {
        const auto& languages = variant->selectingLanguages;
        const bool languageMatches =
            languages.empty() || (language != 0 && std::find(languages.begin(), languages.end(), language) != languages.end());
        const bool systemMatches = variant->selectingOss == 0 || OsInSet(variant->selectingOss, kind);
        // The first variant whose selectors all match is taken. A variant with neither languages
        // nor systems is never chosen, and language 0 matches only variants without a language
        // list.
        if (languageMatches && systemMatches && (!languages.empty() || variant->selectingOss != 0))
            return variant.get();
    }
    return nullptr;
}

bool CPackageEngine::GetTransformsRequired(const CPackage& package, long language)
{
    const CVariant* variant = SelectVariant(package, language);
    // A variant's value replaces the package's only when the variant sets one.
    return variant && variant->transformsRequired ? *variant->transformsRequired : package.transformsRequired;
}

std::int64_t CPackageEngine::GetExeTimeout(const CPackage& package, long language)
{
    const CVariant* variant = SelectVariant(package, language);
    return variant && variant->exeTimeoutMs ? *variant->exeTimeoutMs : package.exeTimeoutMs;
}

int CPackageEngine::GetEffectivePackageType(const CPackage& package, long language)
{
    const CVariant* variant = SelectVariant(package, language);
    return static_cast<int>(variant ? variant->type : package.type);
}

std::wstring CPackageEngine::GetPackageRelativePath(const CPackage& package, long language)
{
    const CVariant* variant = SelectVariant(package, language);
    std::wstring path = L"Packages\\" + package.directory + L"\\";
    // For directory "App" without a variant, the path is "Packages\App\Setup\" plus the package
    // name. A variant with directory "x64" gives "Packages\App\x64\" plus the variant's name.
    path += variant && !variant->directory.empty() ? variant->directory : L"Setup\\";
    if (variant && !variant->directory.empty() && path.back() != L'\\')
        path += L'\\';
    path += variant && !variant->name.empty() ? variant->name : package.packageName;
    return path;
}
