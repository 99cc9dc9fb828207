// Reading ICF text into the configuration model.
#include "config/Configuration.h"

#include "config/IcfLineReader.h"
#include "config/IcfReadListener.h"
#include "config/TextFileDecoder.h"
#include "payload/PayloadExtractor.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace
{
using Setter = std::function<void(const std::wstring& value)>;
using KeyTable = std::vector<std::pair<const wchar_t*, Setter>>;

// Reads the key lines of the current section up to the next known header
// (left for the caller to read) or the end of the data, and hands each known
// key to its setter. Comments, lines without a value and unknown keys are
// skipped. A listener hears of every line but comments.
void ReadKeys(CIcfLineReader& reader, const KeyTable& keys, CIcfReadListener* listener)
{
    std::wstring line;
    std::wstring key;
    std::wstring value;
    Icf::SectionHeader header;
    // The listener gets the section's key names before any of its lines.
    if (listener)
    {
        std::vector<std::wstring> names;
        for (const auto& entry : keys)
            names.emplace_back(entry.first);
        listener->OnSectionKeys(names);
    }
    while (reader.ReadLine(line))
    {
        if (Icf::ParseSectionHeader(line, header))
        {
            // The header is pushed back so ReadSections reads it next and starts that section;
            // without this the following section would be lost.
            reader.UnreadLine();
            return;
        }
        if (Icf::IsComment(line))
            continue;
        // A line that does not split into key and value is reported as skipped.
        if (!Icf::SplitKeyValue(line, key, value))
        {
            if (listener)
                listener->OnSkippedLine(reader.LineNumber(), line);
            continue;
        }
        // Keys match exactly, case included. A key repeated in a section calls its setter each
        // time: Text setters keep the last value, the Append setters collect them all.
        const auto entry = std::find_if(keys.begin(), keys.end(), [&key](const auto& known) { return key == known.first; });
        if (entry != keys.end())
            entry->second(value);
        if (listener)
            listener->OnKey(reader.LineNumber(), key, value, entry != keys.end());
    }
}

Setter Text(std::wstring& field)
{
    // Each setter holds a reference to its field, so a key table must not outlive the fields it
    // was built from; each one here lives only for a single ReadKeys call.
    return [&field](const std::wstring& value) { field = Icf::LimitText(value); };
}
Setter Guid(std::wstring& field)
{
    return [&field](const std::wstring& value) { field = Icf::NormalizeGuid(value); };
}
Setter Integer(long& field)
{
    return [&field](const std::wstring& value) { field = Icf::ParseInteger(value); };
}
Setter Flag(bool& field)
{
    return [&field](const std::wstring& value) { field = Icf::ParseFlag(value); };
}
Setter Colour(COLORREF& field)
{
    return [&field](const std::wstring& value) { field = Icf::ParseColour(value); };
}
Setter AppendNumbers(std::vector<long>& list)
{
    return [&list](const std::wstring& value) {
        const std::vector<long> numbers = Icf::ParseNumberList(value);
        list.insert(list.end(), numbers.begin(), numbers.end());
    };
}
Setter AppendAction(std::vector<CCustomAction>& list)
{
    return [&list](const std::wstring& value) { list.push_back({Icf::LimitText(value), std::wstring()}); };
}
Setter Systems(unsigned& field)
{
    // Lists are ORed in, so several TARGETOSS or SELECTINGOSS lines add up.
    return [&field](const std::wstring& value) { field |= Icf::ParseOsList(value); };
}
Setter Type(PackageType& field)
{
    return [&field](const std::wstring& value) {
        // Only the exact upper-case words MSI and EXE; any other value leaves the type as it was.
        if (value == L"MSI")
            field = PackageType::Msi;
        else if (value == L"EXE")
            field = PackageType::Exe;
    };
}
// Widened to 64 bits before the multiplication, so large second counts are not multiplied in
// `long`: "30" gives 30000.
std::int64_t SecondsToMs(const std::wstring& value) { return static_cast<std::int64_t>(Icf::ParseInteger(value)) * 1000; }
} // namespace

bool CConfiguration::ReadConfiguration(const std::uint8_t* data, size_t size)
{
    // Order matters: FinishReading settles package kinds and order before the facts are taken, and
    // the problem is stored before the product-code result is returned.
    CIcfLineReader reader(data, size);
    ReadSections(reader);
    FinishReading();
    m_problem = FindConfigurationProblem(FactsOfReading(data, size));
    return EveryInstallerPackageHasProductCode();
}

ConfigurationFacts CConfiguration::FactsOfReading(const std::uint8_t* data, size_t size) const
{
    ConfigurationFacts facts;
    // No data counts as size 0, so a null buffer is reported as empty.
    facts.size = data ? size : 0;
    facts.notText = TextFileDecoder::WhyNotText(data, size);
    facts.anySection = m_anySection;
    facts.mainPackageLine = m_mainPackageLine;
    facts.mainPackageValue = m_mainPackageValue;
    // A package counts as third-party for the problem check exactly when its kind is External.
    for (const CPackage* package : m_packages)
        facts.packages.push_back({package->number, package->sectionLine, package->kind == PackageKind::External,
                                  !package->productCode.empty()});
    return facts;
}

bool CConfiguration::EveryInstallerPackageHasProductCode() const
{
    // True for an empty package list; External packages need no product code.
    return std::all_of(m_packages.begin(), m_packages.end(), [](const CPackage* p) {
        return p->kind == PackageKind::External || !p->productCode.empty();
    });
}

void CConfiguration::ReadSections(CIcfLineReader& reader)
{
    std::wstring line;
    Icf::SectionHeader header;
    while (reader.ReadLine(line))
    {
        // Lines outside any section, including the lines of a section whose kind is None, end up
        // here and are reported as skipped unless they are comments.
        if (!Icf::ParseSectionHeader(line, header))
        {
            // comments and stray lines outside a section
            if (m_readListener && !Icf::IsComment(line))
                m_readListener->OnSkippedLine(reader.LineNumber(), line);
            continue;
        }
        // Set for every line ParseSectionHeader accepts, before the kind is looked at.
        m_anySection = true;
        if (m_readListener)
            m_readListener->OnSection(reader.LineNumber(), header);
        switch (header.kind)
        {
        // Each Read method consumes its section's lines and leaves the next header for this loop.
        case Icf::SectionKind::General: ReadGeneral(reader); break;
        case Icf::SectionKind::Autostart: ReadAutostart(reader); break;
        case Icf::SectionKind::Teaser: ReadTeaser(reader); break;
        case Icf::SectionKind::Package: ReadPackage(reader, header.first); break;
        case Icf::SectionKind::Variant: ReadVariant(reader, header.first, header.second); break;
        case Icf::SectionKind::BlockingProduct: ReadRule(reader, true); break;
        case Icf::SectionKind::RequiredProduct: ReadRule(reader, false); break;
        case Icf::SectionKind::WebUpdate: ReadWebUpdate(reader); break;
        case Icf::SectionKind::Internal: ReadInternal(reader); break;
        case Icf::SectionKind::Custom: ReadCustom(reader); break;
        case Icf::SectionKind::None: break;
        }
    }
}

void CConfiguration::ReadGeneral(CIcfLineReader& reader)
{
    GeneralSettings& g = m_general;
    const KeyTable keys = {
        {L"CONFIGFILEVERSION", Text(g.configFileVersion)},
        {L"TARGETFOLDER", Text(g.targetFolder)},
        {L"MANUFACTURER", Text(g.manufacturer)},
        {L"MAINPACKAGE",
         [this, &reader](const std::wstring& value) {
             // A later MAINPACKAGE line replaces the line, value and number of an earlier one; an
             // invalid value leaves no number at all.
             m_mainPackageLine = reader.LineNumber();
             m_mainPackageValue = Icf::LimitText(value);
             long number = 0;
             // The number is consumed by the first later [PKGn] section with it, so only a section
             // after this line can become Main.
             m_mainPackageNumber.reset();
             if (Icf::ParsePackageReference(value, number))
                 m_mainPackageNumber = number;
         }},
        {L"ADDONPACKAGES",
         [this](const std::wstring& value) {
             // Add-on and third-party numbers are checked when each [PKGn] section starts, so only
             // sections after these lines take their kind from them.
             const std::vector<long> numbers = Icf::ParsePackageList(value);
             m_addOnNumbers.insert(m_addOnNumbers.end(), numbers.begin(), numbers.end());
         }},
        {L"THIRDPARTYPACKAGES",
         [this](const std::wstring& value) {
             const std::vector<long> numbers = Icf::ParsePackageList(value);
             m_externalNumbers.insert(m_externalNumbers.end(), numbers.begin(), numbers.end());
         }},
        {L"SILENTMODE", Text(g.silentMode)},
        {L"SHOWSPLASH", [&g](const std::wstring& value) { g.showSplash = value != L"0"; }},
        {L"ROLLBACK", [&g](const std::wstring& value) { g.rollback = value != L"0"; }},
        {L"LOGGINGSTRING",
         [&g](const std::wstring& value) {
             g.loggingString = Icf::LimitText(value);
             g.logMode = Icf::ParseLogMode(value);
         }},
        {L"LANGUAGES", AppendNumbers(g.languages)},
        {L"DEFAULTLANGUAGE", Integer(g.defaultLanguage)},
        {L"TEASERSHOWTYPE",
         [&g](const std::wstring& value) {
             // Anything other than exactly RECURRING means Once.
             g.teaserShowType = value == L"RECURRING" ? TeaserShowType::Recurring : TeaserShowType::Once;
         }},
        {L"TEASERRECURRINGPERIOD", Integer(g.teaserRecurringPeriod)},
        {L"FONT", Text(g.font)},
        {L"FONTFILE", Text(g.fontFile)},
        {L"TEXTCOLOR", Colour(g.textColor)},
        {L"CAPTIONTEXTCOLOR", Colour(g.captionTextColor)},
        {L"DIMMEDTEXTCOLOR", Colour(g.dimmedTextColor)},
        {L"LISTTEXTCOLOR", Colour(g.listTextColor)},
        {L"LISTSELECTEDTEXTCOLOR", Colour(g.listSelectedTextColor)},
        {L"LISTSELECTEDBACKGROUNDCOLOR", Colour(g.listSelectedBackgroundColor)},
        {L"LISTFLYBYSELECTEDCOLOR", Colour(g.listFlyBySelectedColor)},
        {L"CUSTOMACTIONPRE", AppendAction(g.preActions)},
        {L"CUSTOMACTIONPOST", AppendAction(g.postActions)},
        {L"HELPURL", Text(g.helpUrl)},
        {L"HELPLINKFAQ", Text(g.helpLinkFaq)},
        {L"HELPLINKUSERGUIDE", Text(g.helpLinkUserGuide)},
        {L"COMMONCUSTOMOPTIONS", Text(g.commonCustomOptions)},
        {L"EULAFILEPREFIX", Text(g.eulaFilePrefix)},
        {L"EULAFILEFORMAT",
         [&g](const std::wstring& value) {
             // A leading dot is added when missing: "rtf" becomes ".rtf", while ".txt" stays as it
             // is.
             g.eulaFileFormat = Icf::LimitText(value[0] == L'.' ? value : L"." + value);
         }},
        {L"REINSTALLMODE", Text(g.reinstallMode)},
    };
    ReadKeys(reader, keys, m_readListener);
}

void CConfiguration::ReadPackage(CIcfLineReader& reader, long number)
{
    auto record = std::make_unique<CPackage>(number);
    CPackage& p = *record;
    // Taken right after ReadSections has read the header, so it is the header's line.
    p.sectionLine = reader.LineNumber();
    const auto listed = [number](const std::vector<long>& list) {
        return std::find(list.begin(), list.end(), number) != list.end();
    };
    // Main takes precedence over the add-on list, and the add-on list over the third-party list; a
    // package in neither list is Standard.
    if (m_mainPackageNumber && *m_mainPackageNumber == number)
    {
        p.kind = PackageKind::Main;
        m_mainPackageNumber.reset(); // no later section becomes Main by it
    }
    else if (listed(m_addOnNumbers))
        p.kind = PackageKind::AddOn;
    else if (listed(m_externalNumbers))
        p.kind = PackageKind::External;
    else
        p.kind = PackageKind::Standard;

    const KeyTable keys = {
        {L"PACKAGENAME", Text(p.packageName)},
        {L"PACKAGETYPE", Type(p.type)},
        {L"PACKAGEDIRECTORY", Text(p.directory)},
        {L"VERSION", Text(p.version)},
        {L"BACKWARDCOMPATIBLETOVERSION", Text(p.backwardCompatibleToVersion)},
        {L"UPGRADECODE", Guid(p.upgradeCode)},
        {L"PRODUCTGUID", Guid(p.productCode)},
        {L"LANGFILEPREFIX", Text(p.langFilePrefix)},
        {L"ICONFILE", Text(p.iconFile)},
        {L"PKGLANGUAGES", AppendNumbers(p.languages)},
        {L"UNINSTALLMODE",
         [&p](const std::wstring& value) {
             p.uninstallMode = value == L"ALWAYS"            ? UninstallMode::Always
                               : value == L"IF_SAME_VERSION" ? UninstallMode::IfSameVersion
                                                             : UninstallMode::No;
         }},
        {L"REQUIREDDISKSPACE", Integer(p.requiredDiskSpace)},
        {L"CUSTOMACTIONPREPKG", AppendAction(p.preActions)},
        {L"CUSTOMACTIONPOSTPKG", AppendAction(p.postActions)},
        {L"TARGETSYSTEM",
         [&p](const std::wstring& value) {
             p.targetSystem = value == L"32"   ? TargetSystem::Bits32
                              : value == L"64" ? TargetSystem::Bits64
                                               : TargetSystem::Any;
         }},
        {L"TARGETOSS", Systems(p.targetOss)},
        {L"CUSTOMOPTIONS", Text(p.customOptions)},
        {L"TRANSFORMSREQUIRED", Flag(p.transformsRequired)},
        {L"REPAIR", Flag(p.repair)},
        {L"FAILEDINSTALLATIONIGNORED", Flag(p.failedInstallationIgnored)},
        {L"REQUIREREBOOT", Flag(p.requireReboot)},
        {L"EXETIMEOUT", [&p](const std::wstring& value) { p.exeTimeoutMs = SecondsToMs(value); }},
        {L"WAITFORWINDOW", Text(p.waitForWindow)},
    };
    ReadKeys(reader, keys, m_readListener);

    // Rules read so far that name this package, or name none (all packages).
    const auto carries = [number](const CProductRule& rule) {
        return rule.affectedNumbers.empty() ||
               std::find(rule.affectedNumbers.begin(), rule.affectedNumbers.end(), number) !=
                   rule.affectedNumbers.end();
    };
    for (const auto& rule : m_requiredRules)
        if (carries(*rule))
            p.requiredRules.push_back(rule.get());
    for (const auto& rule : m_blockingRules)
        if (carries(*rule))
            p.blockingRules.push_back(rule.get());
    // Packages are added in file order; FinishReading re-sorts them.
    m_packages.push_back(AddPackage(std::move(record)));
}

void CConfiguration::ReadVariant(CIcfLineReader& reader, long packageNumber, long variantNumber)
{
    auto variant = std::make_unique<CVariant>();
    CVariant& v = *variant;
    v.number = variantNumber;
    const KeyTable keys = {
        {L"SELECTINGLANGUAGES", AppendNumbers(v.selectingLanguages)},
        {L"SELECTINGOSS", Systems(v.selectingOss)},
        {L"VARIANTNAME", Text(v.name)},
        {L"VARIANTTYPE", Type(v.type)},
        {L"VARIANTDIRECTORY", Text(v.directory)},
        {L"REQUIREDDISKSPACE", [&v](const std::wstring& value) { v.requiredDiskSpace = Icf::ParseInteger(value); }},
        {L"EXETIMEOUT", [&v](const std::wstring& value) { v.exeTimeoutMs = SecondsToMs(value); }},
        {L"TRANSFORMSREQUIRED", [&v](const std::wstring& value) { v.transformsRequired = Icf::ParseFlag(value); }},
        {L"WAITFORWINDOW", Text(v.waitForWindow)},
    };
    // The keys are read either way; without a package of that number read earlier, the variant is
    // dropped.
    ReadKeys(reader, keys, m_readListener);
    // Package numbers are unique within a file; should two sections share
    // one, the variant goes to the first.
    const auto owner = std::find_if(m_packages.begin(), m_packages.end(),
                                    [packageNumber](const CPackage* p) { return p->number == packageNumber; });
    if (owner != m_packages.end())
        (*owner)->variants.push_back(std::move(variant));
}

void CConfiguration::ReadRule(CIcfLineReader& reader, bool blocking)
{
    auto rule = std::make_unique<CProductRule>();
    CProductRule& r = *rule;
    const KeyTable keys = {
        {L"UPGRADECODE", Guid(r.upgradeCode)},
        {L"VERSIONMIN", Text(r.versionMin)},
        {L"VERSIONMAX", Text(r.versionMax)},
        {L"AFFECTEDPKGS",
         [&r](const std::wstring& value) {
             const std::vector<long> numbers = Icf::ParsePackageList(value);
             r.affectedNumbers.insert(r.affectedNumbers.end(), numbers.begin(), numbers.end());
         }},
    };
    ReadKeys(reader, keys, m_readListener);
    (blocking ? m_blockingRules : m_requiredRules).push_back(std::move(rule));
}

void CConfiguration::ReadAutostart(CIcfLineReader& reader)
{
    CAutostart a;
    const KeyTable keys = {
        {L"COMPONENTGUID", Guid(a.componentGuid)},
        {L"PRODUCTGUID", Guid(a.productGuid)},
        {L"COMMANDLINE", Text(a.commandLine)},
        {L"INCLUDEINREBOOT", Flag(a.includeInReboot)},
    };
    ReadKeys(reader, keys, m_readListener);
    // Every section adds an entry, even one without keys.
    m_autostarts.push_back(std::move(a));
}

void CConfiguration::ReadTeaser(CIcfLineReader& reader)
{
    CTeaser t;
    const KeyTable keys = {
        {L"GRAPHICID", Integer(t.graphicId)},
        {L"GRAPHICID_RTL", Integer(t.graphicIdRtl)},
        {L"TEXTID", Integer(t.textId)},
        {L"FONT", Text(t.font)},
        {L"FONTCOLOR", Colour(t.fontColor)},
    };
    ReadKeys(reader, keys, m_readListener);
    // Every section adds an entry, even one without keys.
    m_teasers.push_back(std::move(t));
}

void CConfiguration::ReadWebUpdate(CIcfLineReader& reader)
{
    const KeyTable keys = {
        {L"SERVER", Text(m_webUpdate.server)},
        {L"FILENAME", Text(m_webUpdate.fileName)},
        {L"TIMEOUT", Integer(m_webUpdate.timeout)},
    };
    ReadKeys(reader, keys, m_readListener);
    // Several sections write the same fields; the last values decide, and both a server and a file
    // name are needed.
    m_webUpdate.configured = !m_webUpdate.server.empty() && !m_webUpdate.fileName.empty();
}

void CConfiguration::ReadInternal(CIcfLineReader& reader)
{
    const KeyTable keys = {
        {L"_INSTALLSOURCE", [this](const std::wstring& value) { m_extractor.SetInstallSource(Icf::LimitText(value)); }},
    };
    ReadKeys(reader, keys, m_readListener);
}

void CConfiguration::ReadCustom(CIcfLineReader& reader)
{
    const KeyTable keys = {
        {L"CUSTOMERCAREURL", Text(m_custom.customerCareUrl)},
        {L"STARTINGPAGEURL", Text(m_custom.startingPageUrl)},
        {L"CUSTOMERCAREPHONE", Text(m_custom.customerCarePhone)},
    };
    ReadKeys(reader, keys, m_readListener);
}

void CConfiguration::FinishReading()
{
    // These lists only served the package sections and are not needed after reading.
    m_addOnNumbers.clear();
    m_externalNumbers.clear();
    const bool hasMain = std::any_of(m_packages.begin(), m_packages.end(),
                                     [](const CPackage* p) { return p->kind == PackageKind::Main; });
    // With no Main from MAINPACKAGE, the first package in file order becomes Main, but only when
    // m_promoteFirstPackage is set; this happens before the sort.
    if (!hasMain && !m_packages.empty() && m_promoteFirstPackage)
        m_packages.front()->kind = PackageKind::Main;
    // The numbers have already been turned into pointers on the packages.
    for (auto* rules : {&m_blockingRules, &m_requiredRules})
        for (const auto& rule : *rules)
            rule->affectedNumbers.clear();
    const auto group = [](const CPackage* p) {
        // Main and Standard come first, then add-ons, then third-party packages; the stable sort
        // keeps file order within each group. External PKG1, Standard PKG2, AddOn PKG3 become
        // PKG2, PKG3, PKG1.
        return p->kind == PackageKind::AddOn ? 1 : p->kind == PackageKind::External ? 2 : 0;
    };
    std::stable_sort(m_packages.begin(), m_packages.end(),
                     [&group](const CPackage* a, const CPackage* b) { return group(a) < group(b); });
}
