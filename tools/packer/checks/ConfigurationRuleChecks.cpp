#include "tools/packer/checks/ConfigurationChecks.h"

#include "base/TextEncoding.h"
#include "config/VersionNumber.h"

#include <algorithm>

namespace
{
using Icf::SectionKind;

// Error and Warning only fill in a Finding; every check in this file reports through them.
Finding Error(const std::string& file, std::size_t line, const std::string& message)
{
    return Finding{Severity::Error, file, line, message};
}
Finding Warning(const std::string& file, std::size_t line, const std::string& message)
{
    return Finding{Severity::Warning, file, line, message};
}

// Only the first [GENERAL] counts: CheckGeneral just warns about a second one, and every check
// that reads [GENERAL] keys reads this one.
const IcfSection* General(const IcfDocument& document)
{
    const std::vector<const IcfSection*> general = document.SectionsOf(SectionKind::General);
    return general.empty() ? nullptr : general.front();
}

// Lists only the first section of each package number, because Package returns the first: with
// [PKG1], [PKG1] and [PKG2] the text is "there are [PKG1] and [PKG2]". Error messages add it to
// show what a reference could name.
std::string PackageSectionNames(const IcfDocument& document)
{
    std::vector<std::string> names;
    for (const IcfSection* section : document.SectionsOf(SectionKind::Package))
        if (document.Package(section->header.first) == section)
            names.push_back(SectionLabel(*section));
    return names.empty() ? "there is none" : "there are " + JoinNames(names);
}

// Each PKG<n> of a reference key's lines that names no package section.
void CheckReferences(const IcfDocument& document, const IcfSection& section, const wchar_t* key,
                     const std::string& file, std::vector<Finding>& findings)
{
    // Every line of the key is walked, not only the last, because list keys add their lines up; a
    // missing number is reported on the line that names it.
    for (const IcfKeyLine* line : section.FindAll(key))
    {
        for (long number : Icf::ParsePackageList(line->value))
        {
            if (!document.Package(number))
                findings.push_back(Error(file, line->line,
                                         ToUtf8(line->key) + " names PKG" + std::to_string(number) +
                                             ", but there is no [PKG" + std::to_string(number) + "] section (" +
                                             PackageSectionNames(document) + ")"));
        }
    }
}

void CheckGeneral(const IcfDocument& document, const std::string& file, std::vector<Finding>& findings)
{
    const IcfSection* general = General(document);
    if (!general)
    {
        findings.push_back(Error(file, 0, "there is no [GENERAL] section; the setup needs its LANGUAGES: add [GENERAL] "
                                          "with LANGUAGES=2057 at the top"));
        return;
    }
    // Only the first package section above [GENERAL] is reported, and on [GENERAL]'s line, because
    // moving [GENERAL] up settles every such package at once.
    for (const IcfSection& section : document.sections)
    {
        if (section.header.kind == SectionKind::Package && section.line < general->line)
        {
            findings.push_back(Error(file, general->line,
                                     "[GENERAL] comes after " + SectionLabel(section) +
                                         ", so MAINPACKAGE, ADDONPACKAGES and THIRDPARTYPACKAGES do not apply to it: "
                                         "move [GENERAL] to the top"));
            break;
        }
    }
    // The warning points at the second [GENERAL]; a third or later one adds no finding of its own.
    if (document.SectionsOf(SectionKind::General).size() > 1)
        findings.push_back(Warning(file, document.SectionsOf(SectionKind::General)[1]->line,
                                   "a second [GENERAL] section (the first is on line " +
                                       std::to_string(general->line) + "); keep one"));
    // languages is kept for the DEFAULTLANGUAGE check below, so a missing LANGUAGES is reported
    // once here and not again there.
    const IcfKeyLine* languages = general->Find(L"LANGUAGES");
    if (!languages)
        findings.push_back(Error(file, general->line,
                                 "[GENERAL] has no LANGUAGES, and without it the setup ends with 1610: add "
                                 "LANGUAGES=2057 (the languages the setup offers)"));
    // Value gives "" both when the key is absent and when its value is empty, so either case
    // raises the warning.
    if (general->Value(L"MANUFACTURER").empty())
        findings.push_back(Warning(file, general->line,
                                   "[GENERAL] has no MANUFACTURER; the setup keeps the installed product's facts "
                                   "under HKLM\\SOFTWARE\\<MANUFACTURER>: add MANUFACTURER=<your company>"));
    if (const IcfKeyLine* main = general->Find(L"MAINPACKAGE"))
    {
        // A MAINPACKAGE that does not parse as a package reference raises nothing here; only a
        // well-formed PKG<n> with no section is an error.
        long number = 0;
        if (Icf::ParsePackageReference(main->value, number) && !document.Package(number))
            findings.push_back(Error(file, main->line,
                                     "MAINPACKAGE names PKG" + std::to_string(number) + ", but there is no [PKG" +
                                         std::to_string(number) + "] section (" + PackageSectionNames(document) +
                                         ")"));
    }
    CheckReferences(document, *general, L"ADDONPACKAGES", file, findings);
    CheckReferences(document, *general, L"THIRDPARTYPACKAGES", file, findings);

    // listed gathers numbers from every LANGUAGES line, not only the last one that Find returns:
    // with LANGUAGES=1 on one line and LANGUAGES=2 on another, DEFAULTLANGUAGE=2 counts as listed.
    if (const IcfKeyLine* fallback = general->Find(L"DEFAULTLANGUAGE"))
    {
        const long language = Icf::ParseInteger(fallback->value);
        bool listed = false;
        for (const IcfKeyLine* line : general->FindAll(L"LANGUAGES"))
            for (long item : Icf::ParseNumberList(line->value))
                listed = listed || item == language;
        // The warning needs LANGUAGES to exist, because its absence is already an error above.
        if (!listed && languages)
            findings.push_back(Warning(file, fallback->line,
                                       "DEFAULTLANGUAGE=" + ToUtf8(fallback->value) +
                                           " is not one of LANGUAGES, so the setup never chooses it: add it to "
                                           "LANGUAGES or name one of them"));
    }
}

void CheckPackages(const IcfDocument& document, const std::string& file, std::vector<Finding>& findings)
{
    const std::vector<const IcfSection*> packages = document.SectionsOf(SectionKind::Package);
    if (packages.empty())
    {
        findings.push_back(Error(file, 0, "there is no package section: add [PKG1] with PACKAGENAME, PACKAGEDIRECTORY "
                                          "and PRODUCTGUID of the product's Windows Installer package"));
        return;
    }
    // Packages that THIRDPARTYPACKAGES names need only a name and a folder; the installer keys in
    // the table below are required only of the others.
    const std::vector<long> thirdParty = ThirdPartyPackageNumbers(document);
    for (const IcfSection* package : packages)
    {
        // Package returns the first section of the number, so any later section with the same
        // number differs from it and is reported on its own line, pointing back to the first.
        const IcfSection* first = document.Package(package->header.first);
        if (first != package)
            findings.push_back(Error(file, package->line,
                                     SectionLabel(*package) + " appears twice (first on line " +
                                         std::to_string(first->line) +
                                         "); the number names the package: give each package its own"));
        const std::string label = SectionLabel(*package);
        const bool installerPackage =
            std::find(thirdParty.begin(), thirdParty.end(), package->header.first) == thirdParty.end();
        struct Required
        {
            const wchar_t* key;
            bool needed;
            bool error;
            const char* why;
        };
        // needed turns a key off for third-party packages, and error picks the severity: a missing
        // name, folder or product code is an error, while a missing upgrade code or version is
        // only a warning.
        const Required required[] = {
            {L"PACKAGENAME", true, true, "the package's file"},
            {L"PACKAGEDIRECTORY", true, true, "its folder under Packages\\"},
            {L"PRODUCTGUID", installerPackage, true,
             "the MSI's ProductCode, without which the setup ends with 1610"},
            {L"UPGRADECODE", installerPackage, false,
             "the MSI's UpgradeCode, without which the package never counts as installed"},
            {L"VERSION", installerPackage, false, "the MSI's ProductVersion, which tells an update from a repair"},
        };
        for (const Required& key : required)
        {
            // An empty value counts as missing, the same as an absent key.
            if (!key.needed || !package->Value(key.key).empty())
                continue;
            const std::string message = label + " has no " + ToUtf8(key.key) + " (" + key.why + "): add it";
            findings.push_back(key.error ? Error(file, package->line, message) : Warning(file, package->line, message));
        }
    }
    // A variant's owner is the first [PKG<n>] with the variant's first number; it must exist and
    // start on an earlier line, so [VARIANT2-1] above [PKG2] is an error even though [PKG2]
    // exists.
    for (const IcfSection* variant : document.SectionsOf(SectionKind::Variant))
    {
        const IcfSection* owner = document.Package(variant->header.first);
        if (!owner || owner->line > variant->line)
            findings.push_back(Error(file, variant->line,
                                     SectionLabel(*variant) + " belongs to [PKG" +
                                         std::to_string(variant->header.first) +
                                         "], but no such section comes before it: put the variant after its "
                                         "package's section"));
    }
}

void CheckRules(const IcfDocument& document, const std::string& file, std::vector<Finding>& findings)
{
    // Only blocking and required product sections are rules; sections of every other kind are
    // passed over.
    for (const IcfSection& rule : document.sections)
    {
        if (rule.header.kind != SectionKind::BlockingProduct && rule.header.kind != SectionKind::RequiredProduct)
            continue;
        // CheckReferences reports numbers that have no section; the loop below reports the other
        // case, a section that exists but comes before the rule. A number with no section gets
        // only the first error, because Package returns null for it.
        CheckReferences(document, rule, L"AFFECTEDPKGS", file, findings);
        for (const IcfKeyLine* line : rule.FindAll(L"AFFECTEDPKGS"))
        {
            for (long number : Icf::ParsePackageList(line->value))
            {
                const IcfSection* package = document.Package(number);
                if (package && package->line < rule.line)
                    findings.push_back(Error(file, line->line,
                                             "AFFECTEDPKGS names PKG" + std::to_string(number) + ", but " +
                                                 SectionLabel(rule) +
                                                 " applies only to package sections after it: move the rule above [PKG" +
                                                 std::to_string(number) + "]"));
            }
        }
        // A missing UPGRADECODE is only a warning: the line still reads, but the rule never holds.
        if (rule.Value(L"UPGRADECODE").empty())
            findings.push_back(Warning(file, rule.line,
                                       SectionLabel(rule) + " has no UPGRADECODE, so it never holds: add the "
                                                            "product's UPGRADECODE"));
        // Find takes the last line of each key, as the setup does, so repeated VERSIONMIN or
        // VERSIONMAX lines are compared by their final values; the finding goes on VERSIONMAX's
        // line.
        const IcfKeyLine* lowest = rule.Find(L"VERSIONMIN");
        const IcfKeyLine* highest = rule.Find(L"VERSIONMAX");
        if (lowest && highest && CompareVersionNumbers(lowest->value, highest->value) < 0)
            findings.push_back(Error(file, highest->line,
                                     "VERSIONMAX=" + ToUtf8(highest->value) + " is below VERSIONMIN=" +
                                         ToUtf8(lowest->value) + " (line " + std::to_string(lowest->line) +
                                         "), so no version is in the range: swap them"));
    }
}

void CheckAutostarts(const IcfDocument& document, const std::string& file, std::vector<Finding>& findings)
{
    // Codes are normalized on both sides, so spellings that NormalizeGuid maps to one string
    // match; a package without PRODUCTGUID adds nothing to the list.
    std::vector<std::wstring> productCodes;
    for (const IcfSection* package : document.SectionsOf(SectionKind::Package))
        if (!package->Value(L"PRODUCTGUID").empty())
            productCodes.push_back(Icf::NormalizeGuid(package->Value(L"PRODUCTGUID")));
    for (const IcfSection* autostart : document.SectionsOf(SectionKind::Autostart))
    {
        const IcfKeyLine* product = autostart->Find(L"PRODUCTGUID");
        // Without PRODUCTGUID the product check cannot run; continue also skips the COMPONENTGUID
        // check for this section.
        if (!product)
        {
            findings.push_back(Error(file, autostart->line,
                                     "[AUTOSTART] has no PRODUCTGUID: name the product code of the package that "
                                     "installs the program"));
            continue;
        }
        if (std::find(productCodes.begin(), productCodes.end(), Icf::NormalizeGuid(product->value)) ==
            productCodes.end())
            findings.push_back(Error(file, product->line,
                                     "PRODUCTGUID=" + ToUtf8(product->value) +
                                         " is no package's PRODUCTGUID, so the program never starts: name the "
                                         "product code of the package that installs it"));
        // A missing COMPONENTGUID is reported even when the product code matched.
        if (autostart->Value(L"COMPONENTGUID").empty())
            findings.push_back(Error(file, autostart->line,
                                     "[AUTOSTART] has no COMPONENTGUID: name the component whose key file is the "
                                     "program"));
    }
}

void CheckWebUpdate(const IcfDocument& document, const std::string& file, std::vector<Finding>& findings)
{
    for (const IcfSection* update : document.SectionsOf(SectionKind::WebUpdate))
    {
        // Only a half-filled section is flagged: with both keys given, or both missing, nothing is
        // raised.
        const bool server = !update->Value(L"SERVER").empty();
        const bool fileName = !update->Value(L"FILENAME").empty();
        if (server != fileName)
            findings.push_back(Warning(file, update->line,
                                       std::string("[WEB UPDATE] has ") + (server ? "SERVER but no FILENAME" : "FILENAME but no SERVER") +
                                           ", so the setup looks for no update: give both or remove the section"));
    }
}
} // namespace

// Gathers the numbers from every THIRDPARTYPACKAGES line of the first [GENERAL], in order and with
// repeats. Without [GENERAL] the list is empty, so every package then needs the installer keys.
std::vector<long> ThirdPartyPackageNumbers(const IcfDocument& document)
{
    std::vector<long> numbers;
    if (const IcfSection* general = General(document))
        for (const IcfKeyLine* line : general->FindAll(L"THIRDPARTYPACKAGES"))
            for (long number : Icf::ParsePackageList(line->value))
                numbers.push_back(number);
    return numbers;
}

std::vector<Finding> CheckConfigurationRules(const IcfDocument& document, const std::string& file)
{
    std::vector<Finding> findings;
    CheckGeneral(document, file, findings);
    CheckPackages(document, file, findings);
    CheckRules(document, file, findings);
    CheckAutostarts(document, file, findings);
    CheckWebUpdate(document, file, findings);
    // stable_sort keeps findings on the same line in the order the checks ran, so the output is
    // the same from run to run.
    std::stable_sort(findings.begin(), findings.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
    return findings;
}
