// Writing the configuration model back as ICF text.
#include "config/Configuration.h"

#include "payload/PayloadExtractor.h"

#include <algorithm>

namespace
{
// Collects ICF text in one wide string. Header appends "[name]", Key appends "KEY=value",
// EndSection appends an empty line, and each of these ends with a line feed. Take moves the string
// out, so it is called once, after the last section.
class CIcfWriter
{
public:
    void Header(const std::wstring& name) { m_text += L"[" + name + L"]\n"; }
    void Key(const wchar_t* key, const std::wstring& value) { m_text += std::wstring(key) + L"=" + value + L"\n"; }
    // A false condition leaves the key out entirely rather than writing an empty value. A line
    // such as "KEY=" would fail SplitKeyValue on reading anyway.
    void KeyIf(bool condition, const wchar_t* key, const std::wstring& value)
    {
        if (condition)
            Key(key, value);
    }
    void KeyIfNotEmpty(const wchar_t* key, const std::wstring& value) { KeyIf(!value.empty(), key, value); }
    // Writes "1" or "0"; ParseFlag counts only "1" as set.
    void Flag(const wchar_t* key, bool value) { Key(key, value ? L"1" : L"0"); }
    // Repeats the same key once per action, in vector order; an empty vector writes nothing.
    void Actions(const wchar_t* key, const std::vector<CCustomAction>& actions)
    {
        for (const CCustomAction& action : actions)
            Key(key, action.command);
    }
    void EndSection() { m_text += L"\n"; }
    std::wstring Take() { return std::move(m_text); }

private:
    std::wstring m_text;
};

// Any type other than Msi or Exe gives an empty name, which makes the KeyIfNotEmpty callers drop
// PACKAGETYPE and VARIANTTYPE.
const wchar_t* TypeName(PackageType type)
{
    return type == PackageType::Msi ? L"MSI" : type == PackageType::Exe ? L"EXE" : L"";
}

// No, and any value outside the three cases, falls through to "NO".
const wchar_t* UninstallModeName(UninstallMode mode)
{
    switch (mode)
    {
    case UninstallMode::Always: return L"ALWAYS";
    case UninstallMode::IfSameVersion: return L"IF_SAME_VERSION";
    case UninstallMode::No: break;
    }
    return L"NO";
}

// Integer division truncates, so 2500 ms gives "2" and 999 ms gives "0".
std::wstring Seconds(std::int64_t milliseconds) { return std::to_wstring(milliseconds / 1000); }
} // namespace

// Sections come out in a fixed order: GENERAL, WEB UPDATE, every BLOCKING PRODUCT, every REQUIRED
// PRODUCT, AUTOSTARTn, TEASERn, and each PKGn followed by its VARIANTn-m. The _INTERNAL text is
// appended last.
std::wstring CConfiguration::WriteConfiguration() const
{
    // Packages are written by their position in the list, counted from 1.
    const auto positionsOf = [this](auto&& predicate) {
        std::vector<long> positions;
        for (size_t i = 0; i < m_packages.size(); ++i)
            if (predicate(*m_packages[i]))
                positions.push_back(static_cast<long>(i + 1));
        return positions;
    };
    const auto ofKind = [&positionsOf](PackageKind kind) {
        return positionsOf([kind](const CPackage& p) { return p.kind == kind; });
    };

    CIcfWriter w;
    const GeneralSettings& g = m_general;
    w.Header(L"GENERAL");
    w.Key(L"CONFIGFILEVERSION", L"2.0");
    w.Key(L"TARGETFOLDER", g.targetFolder);
    w.Key(L"MANUFACTURER", g.manufacturer);
    const std::vector<long> main = ofKind(PackageKind::Main);
    // Only the first Main package is named; with none the line still appears, as "PKG0".
    w.Key(L"MAINPACKAGE", L"PKG" + std::to_wstring(main.empty() ? 0 : main.front()));
    const std::vector<long> addOns = ofKind(PackageKind::AddOn);
    // Add-ons at positions 2 and 4 give "ADDONPACKAGES=PKG2,PKG4"; with no add-ons the key is
    // omitted.
    w.KeyIf(!addOns.empty(), L"ADDONPACKAGES", Icf::FormatPackageList(addOns));
    const std::vector<long> externals = ofKind(PackageKind::External);
    w.KeyIf(!externals.empty(), L"THIRDPARTYPACKAGES", Icf::FormatPackageList(externals));
    w.KeyIfNotEmpty(L"SILENTMODE", g.silentMode);
    w.Flag(L"SHOWSPLASH", g.showSplash);
    // ROLLBACK is written only when rollback is off, and then as "0".
    w.KeyIf(!g.rollback, L"ROLLBACK", L"0");
    w.KeyIfNotEmpty(L"LOGGINGSTRING", g.loggingString);
    w.KeyIf(!g.languages.empty(), L"LANGUAGES", Icf::FormatNumberList(g.languages));
    w.KeyIf(g.defaultLanguage != 0, L"DEFAULTLANGUAGE", std::to_wstring(g.defaultLanguage));
    // Any set value other than Recurring is written as ONCE.
    w.KeyIf(g.teaserShowType != TeaserShowType::NotSet, L"TEASERSHOWTYPE",
            g.teaserShowType == TeaserShowType::Recurring ? L"RECURRING" : L"ONCE");
    w.KeyIf(g.teaserRecurringPeriod != 0, L"TEASERRECURRINGPERIOD", std::to_wstring(g.teaserRecurringPeriod));
    w.KeyIfNotEmpty(L"FONT", g.font);
    w.KeyIfNotEmpty(L"FONTFILE", g.fontFile);
    // Colours are always written, as decimal "r,g,b".
    w.Key(L"TEXTCOLOR", Icf::FormatColour(g.textColor));
    w.Key(L"CAPTIONTEXTCOLOR", Icf::FormatColour(g.captionTextColor));
    w.Key(L"DIMMEDTEXTCOLOR", Icf::FormatColour(g.dimmedTextColor));
    w.Key(L"LISTTEXTCOLOR", Icf::FormatColour(g.listTextColor));
    w.Key(L"LISTSELECTEDTEXTCOLOR", Icf::FormatColour(g.listSelectedTextColor));
    w.Key(L"LISTSELECTEDBACKGROUNDCOLOR", Icf::FormatColour(g.listSelectedBackgroundColor));
    w.Key(L"LISTFLYBYSELECTEDCOLOR", Icf::FormatColour(g.listFlyBySelectedColor));
    w.Actions(L"CUSTOMACTIONPRE", g.preActions);
    w.Actions(L"CUSTOMACTIONPOST", g.postActions);
    w.KeyIfNotEmpty(L"HELPURL", g.helpUrl);
    w.KeyIfNotEmpty(L"HELPLINKFAQ", g.helpLinkFaq);
    w.KeyIfNotEmpty(L"HELPLINKUSERGUIDE", g.helpLinkUserGuide);
    w.KeyIfNotEmpty(L"COMMONCUSTOMOPTIONS", g.commonCustomOptions);
    w.Key(L"EULAFILEPREFIX", g.eulaFilePrefix);
    // One leading dot is stripped, so ".rtf" is written as "rtf". A value of just "." becomes
    // empty and the key is dropped.
    w.KeyIfNotEmpty(L"EULAFILEFORMAT", g.eulaFileFormat.empty() || g.eulaFileFormat[0] != L'.'
                                           ? g.eulaFileFormat
                                           : g.eulaFileFormat.substr(1));
    w.KeyIfNotEmpty(L"REINSTALLMODE", g.reinstallMode);
    w.EndSection();

    // The section needs both a server and a file name; a timeout of 0 or less is left out.
    if (!m_webUpdate.server.empty() && !m_webUpdate.fileName.empty())
    {
        w.Header(L"WEB UPDATE");
        w.Key(L"SERVER", m_webUpdate.server);
        w.Key(L"FILENAME", m_webUpdate.fileName);
        w.KeyIf(m_webUpdate.timeout > 0, L"TIMEOUT", std::to_wstring(m_webUpdate.timeout));
        w.EndSection();
    }

    // `carried` picks which rule list of CPackage is searched. AFFECTEDPKGS lists the positions of
    // packages whose list holds this very rule object, comparing pointers, not contents. A rule no
    // package carries gets no AFFECTEDPKGS line.
    const auto writeRules = [&](const wchar_t* section, const std::vector<std::unique_ptr<CProductRule>>& rules,
                                std::vector<CProductRule*> CPackage::*carried) {
        for (const auto& rule : rules)
        {
            w.Header(section);
            w.Key(L"UPGRADECODE", rule->upgradeCode);
            w.KeyIfNotEmpty(L"VERSIONMIN", rule->versionMin);
            w.KeyIfNotEmpty(L"VERSIONMAX", rule->versionMax);
            const std::vector<long> carriers = positionsOf([&](const CPackage& p) {
                const auto& list = p.*carried;
                return std::find(list.begin(), list.end(), rule.get()) != list.end();
            });
            w.KeyIf(!carriers.empty(), L"AFFECTEDPKGS", Icf::FormatPackageList(carriers));
            w.EndSection();
        }
    };
    writeRules(L"BLOCKING PRODUCT", m_blockingRules, &CPackage::blockingRules);
    writeRules(L"REQUIRED PRODUCT", m_requiredRules, &CPackage::requiredRules);

    // Autostart and teaser sections are numbered from 1 by their position in their vectors.
    for (size_t i = 0; i < m_autostarts.size(); ++i)
    {
        const CAutostart& a = m_autostarts[i];
        w.Header(L"AUTOSTART" + std::to_wstring(i + 1));
        w.Key(L"COMPONENTGUID", a.componentGuid);
        w.Key(L"PRODUCTGUID", a.productGuid);
        w.KeyIfNotEmpty(L"COMMANDLINE", a.commandLine);
        w.Flag(L"INCLUDEINREBOOT", a.includeInReboot);
        w.EndSection();
    }

    for (size_t i = 0; i < m_teasers.size(); ++i)
    {
        const CTeaser& t = m_teasers[i];
        w.Header(L"TEASER" + std::to_wstring(i + 1));
        w.Key(L"GRAPHICID", std::to_wstring(t.graphicId));
        w.KeyIf(t.graphicIdRtl != 0, L"GRAPHICID_RTL", std::to_wstring(t.graphicIdRtl));
        w.Key(L"TEXTID", std::to_wstring(t.textId));
        w.Key(L"FONT", t.font);
        w.Key(L"FONTCOLOR", Icf::FormatColour(t.fontColor));
        w.EndSection();
    }

    // Headers use the same 1-based positions that MAINPACKAGE, ADDONPACKAGES and AFFECTEDPKGS
    // refer to, so the cross references match the section names.
    for (size_t i = 0; i < m_packages.size(); ++i)
    {
        const CPackage& p = *m_packages[i];
        // External packages get no UNINSTALLMODE, TRANSFORMSREQUIRED, REPAIR or
        // FAILEDINSTALLATIONIGNORED lines.
        const bool external = p.kind == PackageKind::External;
        w.Header(L"PKG" + std::to_wstring(i + 1));
        w.Key(L"PACKAGENAME", p.packageName);
        w.KeyIfNotEmpty(L"PACKAGETYPE", TypeName(p.type));
        w.Key(L"PACKAGEDIRECTORY", p.directory);
        w.Key(L"VERSION", p.version);
        w.Key(L"BACKWARDCOMPATIBLETOVERSION", p.backwardCompatibleToVersion);
        w.KeyIfNotEmpty(L"UPGRADECODE", p.upgradeCode);
        w.KeyIfNotEmpty(L"PRODUCTGUID", p.productCode);
        w.KeyIfNotEmpty(L"LANGFILEPREFIX", p.langFilePrefix);
        w.KeyIfNotEmpty(L"ICONFILE", p.iconFile);
        w.KeyIf(!p.languages.empty(), L"PKGLANGUAGES", Icf::FormatNumberList(p.languages));
        w.KeyIf(!external, L"UNINSTALLMODE", UninstallModeName(p.uninstallMode));
        w.KeyIf(p.requiredDiskSpace != 0, L"REQUIREDDISKSPACE", std::to_wstring(p.requiredDiskSpace));
        w.Actions(L"CUSTOMACTIONPREPKG", p.preActions);
        w.Actions(L"CUSTOMACTIONPOSTPKG", p.postActions);
        // Any is omitted, Bits32 is written as "32", and every other value as "64".
        w.KeyIf(p.targetSystem != TargetSystem::Any, L"TARGETSYSTEM",
                p.targetSystem == TargetSystem::Bits32 ? L"32" : L"64");
        // A set with no known system bits formats as empty, so the key is dropped.
        w.KeyIfNotEmpty(L"TARGETOSS", Icf::FormatOsList(p.targetOss));
        w.KeyIfNotEmpty(L"CUSTOMOPTIONS", p.customOptions);
        if (!external)
        {
            w.Flag(L"TRANSFORMSREQUIRED", p.transformsRequired);
            w.Flag(L"REPAIR", p.repair);
        }
        // Only kinds other than External and AddOn, such as Main, write this flag.
        if (!external && p.kind != PackageKind::AddOn)
            w.Flag(L"FAILEDINSTALLATIONIGNORED", p.failedInstallationIgnored);
        // Kept so that a run from the generated file still asks for a restart.
        w.KeyIf(p.requireReboot, L"REQUIREREBOOT", L"1");
        // Only Exe packages with a nonzero timeout get EXETIMEOUT, in whole seconds.
        w.KeyIf(p.exeTimeoutMs != 0 && p.type == PackageType::Exe, L"EXETIMEOUT", Seconds(p.exeTimeoutMs));
        w.KeyIfNotEmpty(L"WAITFORWINDOW", p.waitForWindow);
        w.EndSection();

        for (size_t v = 0; v < p.variants.size(); ++v)
        {
            const CVariant& variant = *p.variants[v];
            // Package position 2 with its first variant gives "[VARIANT2-1]", which
            // ParseSectionHeader reads back as first 2, second 1.
            w.Header(L"VARIANT" + std::to_wstring(i + 1) + L"-" + std::to_wstring(v + 1));
            w.KeyIf(!variant.selectingLanguages.empty(), L"SELECTINGLANGUAGES",
                    Icf::FormatNumberList(variant.selectingLanguages));
            w.KeyIfNotEmpty(L"SELECTINGOSS", Icf::FormatOsList(variant.selectingOss));
            w.KeyIfNotEmpty(L"VARIANTNAME", variant.name);
            w.KeyIfNotEmpty(L"VARIANTTYPE", TypeName(variant.type));
            w.KeyIfNotEmpty(L"VARIANTDIRECTORY", variant.directory);
            // These optional fields are written whenever present, so a present 0 is still written,
            // unlike the package's own fields.
            if (variant.requiredDiskSpace)
                w.Key(L"REQUIREDDISKSPACE", std::to_wstring(*variant.requiredDiskSpace));
            if (variant.exeTimeoutMs)
                w.Key(L"EXETIMEOUT", Seconds(*variant.exeTimeoutMs));
            if (variant.transformsRequired)
                w.Flag(L"TRANSFORMSREQUIRED", *variant.transformsRequired);
            // Kept so that a run from the generated file still waits for it.
            w.KeyIfNotEmpty(L"WAITFORWINDOW", variant.waitForWindow);
            w.EndSection();
        }
    }
    // WriteInternalSettings returns nothing when there is no install source, so then no _INTERNAL
    // section follows.
    return w.Take() + WriteInternalSettings();
}

std::wstring CConfiguration::WriteInternalSettings() const
{
    // An empty install source means no header is written either.
    const std::wstring installSource = m_extractor.GetInstallSource();
    if (installSource.empty())
        return std::wstring();
    CIcfWriter w;
    w.Header(L"_INTERNAL");
    w.Key(L"_INSTALLSOURCE", installSource);
    w.EndSection();
    return w.Take();
}
