/*
 * Checks that the files the configuration names are in the payload listing at the paths the setup
 * uses, and that each Windows Installer package matches its section. CheckPackageFiles first
 * checks the common custom-action programs of every General section. It then runs CheckPackage on
 * each package section: CheckPackage builds the package folder from PACKAGEDIRECTORY and passes
 * each expected file to RequireFile, which adds a finding when the file is absent. The findings
 * are sorted by line at the end. CheckMsiIdentity separately compares a section's PRODUCTGUID,
 * UPGRADECODE and VERSION with facts read from its MSI.
 */
#include "tools/packer/checks/PackageChecks.h"

#include "base/TextEncoding.h"
#include "config/VersionNumber.h"
#include "tools/packer/checks/ConfigurationChecks.h"

#include <algorithm>

namespace
{
using Icf::SectionKind;

// The program is the command up to its first space: "setup.exe /quiet" gives "setup.exe". A
// command without a space is returned whole.
std::wstring ProgramOf(const std::wstring& command) { return command.substr(0, command.find(L' ')); }

void Report(std::vector<Finding>& findings, Severity severity, const std::string& file, std::size_t line,
            const std::string& message)
{
    findings.push_back(Finding{severity, file, line, message});
}

// A file the setup needs in `folder`: reported at `line` with what the
// folder holds instead.
void RequireFile(const CPayloadFiles& files, const std::wstring& folder, const std::wstring& name, Severity severity,
                 const std::string& what, const std::string& file, std::size_t line, std::vector<Finding>& findings)
{
    if (files.Has(folder + name))
        return;
    // `what` starts the sentence, as in "the package file Packages\App\Setup\App.msi is not in the
    // product folder (...)", and the folder's actual contents follow in brackets.
    Report(findings, severity, file, line,
           what + " " + ToUtf8(folder + name) + " is not in the product folder (" + DescribeFolder(files, folder) +
               "): add the file or correct the name");
}

void CheckPrograms(const IcfSection& section, const wchar_t* key, const std::wstring& folder,
                   const CPayloadFiles& files, const std::string& file, std::vector<Finding>& findings)
{
    // Every line of the key is checked, and each is reported at its own line.
    for (const IcfKeyLine* line : section.FindAll(key))
        RequireFile(files, folder, ProgramOf(line->value), Severity::Error, "the program of " + ToUtf8(key) + ",",
                    file, line->line, findings);
}

// Collects the numbers from every LANGUAGES line of every General section, in order and keeping
// repeats.
std::vector<long> Languages(const IcfDocument& document)
{
    std::vector<long> languages;
    for (const IcfSection* general : document.SectionsOf(SectionKind::General))
        for (const IcfKeyLine* line : general->FindAll(L"LANGUAGES"))
            for (long language : Icf::ParseNumberList(line->value))
                languages.push_back(language);
    return languages;
}

void CheckPackage(const IcfDocument& document, const IcfSection& package, const CPayloadFiles& files,
                  const std::string& file, std::vector<Finding>& findings)
{
    const IcfKeyLine* directory = package.Find(L"PACKAGEDIRECTORY");
    const IcfKeyLine* name = package.Find(L"PACKAGENAME");
    // Without PACKAGEDIRECTORY no path can be built, so nothing of this package is checked here.
    if (!directory)
        return;
    const std::wstring folder = L"Packages\\" + directory->value + L"\\";
    // A missing folder gives one error and ends the check, because every other file of the package
    // lies inside that folder.
    if (!files.HasFolder(folder))
    {
        Report(findings, Severity::Error, file, directory->line,
               "PACKAGEDIRECTORY=" + ToUtf8(directory->value) + ": there is no folder " + ToUtf8(folder) + " (" +
                   DescribeFolder(files, L"Packages\\") + "): correct the name or add the folder");
        return;
    }
    if (name)
        RequireFile(files, folder + L"Setup\\", name->value, Severity::Error, "the package file", file, name->line,
                    findings);
    if (const IcfKeyLine* icon = package.Find(L"ICONFILE"))
        RequireFile(files, folder + L"Graphic\\", icon->value, Severity::Warning, "the package's picture", file,
                    icon->line, findings);
    CheckPrograms(package, L"CUSTOMACTIONPREPKG", folder + L"CustomActions\\", files, file, findings);
    CheckPrograms(package, L"CUSTOMACTIONPOSTPKG", folder + L"CustomActions\\", files, file, findings);

    // Transforms are required only of packages not listed as third-party. Each language needs a
    // <number>.mst in Setup, such as 1031.mst, and all of these are reported at the
    // TRANSFORMSREQUIRED line.
    const std::vector<long> thirdParty = ThirdPartyPackageNumbers(document);
    const bool installerPackage =
        std::find(thirdParty.begin(), thirdParty.end(), package.header.first) == thirdParty.end();
    const IcfKeyLine* transforms = package.Find(L"TRANSFORMSREQUIRED");
    if (installerPackage && transforms && Icf::ParseFlag(transforms->value))
        for (long language : Languages(document))
            RequireFile(files, folder + L"Setup\\", std::to_wstring(language) + L".mst", Severity::Error,
                        "TRANSFORMSREQUIRED=1 installs the package with a transform for each of LANGUAGES, but", file,
                        transforms->line, findings);

    // A package text file is prefix, number and .txt: prefix "Lang_" with PKGLANGUAGES 1033 asks
    // for Language\Lang_1033.txt. A missing one is only a warning.
    const std::wstring prefix = package.Value(L"LANGFILEPREFIX");
    for (const IcfKeyLine* line : package.FindAll(L"PKGLANGUAGES"))
        for (long language : Icf::ParseNumberList(line->value))
            RequireFile(files, folder + L"Language\\", prefix + std::to_wstring(language) + L".txt",
                        Severity::Warning, "the package's text file", file, line->line, findings);

    for (const IcfSection* variant : document.SectionsOf(SectionKind::Variant))
    {
        // A variant belongs to this package when its section number matches and it stands at or
        // after the package's section.
        if (variant->header.first != package.header.first || variant->line < package.line)
            continue;
        const IcfKeyLine* variantName = variant->Find(L"VARIANTNAME");
        // Without VARIANTDIRECTORY, the variant's file is looked for in Setup.
        const std::wstring variantFolder = variant->Value(L"VARIANTDIRECTORY").empty()
                                               ? std::wstring(L"Setup")
                                               : variant->Value(L"VARIANTDIRECTORY");
        // The file name falls back from VARIANTNAME to PACKAGENAME, and with neither nothing is
        // checked. The finding points at the VARIANTNAME line, or else at the variant's header
        // line.
        const std::wstring fileName = variantName ? variantName->value : (name ? name->value : std::wstring());
        if (!fileName.empty())
            RequireFile(files, folder + variantFolder + L"\\", fileName, Severity::Error,
                        "the file of " + SectionLabel(*variant) + ",", file,
                        variantName ? variantName->line : variant->line, findings);
    }
}

// Builds the correction message, for example "VERSION=1.0 but App.msi has ProductVersion 1.1,
// write VERSION=1.1".
std::string Mismatch(const IcfKeyLine& line, const std::wstring& msiName, const char* property,
                     const std::wstring& msiValue)
{
    return ToUtf8(line.key) + "=" + ToUtf8(line.value) + " but " + ToUtf8(msiName) + " has " + property + " " +
           ToUtf8(msiValue) + ", write " + ToUtf8(line.key) + "=" + ToUtf8(msiValue);
}
} // namespace

std::wstring PackageFilePath(const IcfSection& package)
{
    const std::wstring directory = package.Value(L"PACKAGEDIRECTORY");
    const std::wstring name = package.Value(L"PACKAGENAME");
    // Both keys must be non-empty for a path to be built.
    return directory.empty() || name.empty() ? std::wstring() : L"Packages\\" + directory + L"\\Setup\\" + name;
}

std::vector<Finding> CheckPackageFiles(const IcfDocument& document, const CPayloadFiles& files, const std::string& file)
{
    std::vector<Finding> findings;
    for (const IcfSection* general : document.SectionsOf(SectionKind::General))
    {
        CheckPrograms(*general, L"CUSTOMACTIONPRE", L"Installer\\CommonCustomActions\\", files, file, findings);
        CheckPrograms(*general, L"CUSTOMACTIONPOST", L"Installer\\CommonCustomActions\\", files, file, findings);
    }
    for (const IcfSection* package : document.SectionsOf(SectionKind::Package))
        if (document.Package(package->header.first) == package)
            CheckPackage(document, *package, files, file, findings);
    // Sorting by line makes the findings read in file order, and the stable sort keeps findings on
    // the same line in the order they were made.
    std::stable_sort(findings.begin(), findings.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
    return findings;
}

std::vector<Finding> CheckMsiIdentity(const IcfSection& package, const MsiFacts& facts, const std::string& file)
{
    std::vector<Finding> findings;
    const std::wstring msiName = package.Value(L"PACKAGENAME");
    // The section's GUID goes through Icf::NormalizeGuid before it is compared with the code read
    // from the MSI.
    if (const IcfKeyLine* product = package.Find(L"PRODUCTGUID"))
        if (Icf::NormalizeGuid(product->value) != facts.productCode)
            Report(findings, Severity::Error, file, product->line,
                   Mismatch(*product, msiName, "ProductCode", facts.productCode));
    if (const IcfKeyLine* upgrade = package.Find(L"UPGRADECODE"))
    {
        // An MSI without an UpgradeCode gets its own message instead of a mismatch, because there
        // is no value to copy into the section.
        if (facts.upgradeCode.empty())
            Report(findings, Severity::Error, file, upgrade->line,
                   "UPGRADECODE=" + ToUtf8(upgrade->value) + " but " + ToUtf8(msiName) +
                       " has no UpgradeCode, so the setup never finds it installed: give the package an UpgradeCode");
        else if (Icf::NormalizeGuid(upgrade->value) != facts.upgradeCode)
            Report(findings, Severity::Error, file, upgrade->line,
                   Mismatch(*upgrade, msiName, "UpgradeCode", facts.upgradeCode));
    }
    // Versions are compared as version numbers through CompareVersionNumbers, not as text.
    if (const IcfKeyLine* version = package.Find(L"VERSION"))
        if (CompareVersionNumbers(version->value, facts.productVersion) != 0)
            Report(findings, Severity::Error, file, version->line,
                   Mismatch(*version, msiName, "ProductVersion", facts.productVersion));
    return findings;
}
