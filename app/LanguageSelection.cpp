/*
 * Picks the setup's interface language and loads language-dependent texts and the licence file.
 * ChooseLanguage is a pure rule: the stored or system language, then a configured language with
 * the same primary language, then fixed fallbacks, then the first configured one.
 * CLanguageSelector runs that rule once per run and caches the result in m_selected. Package texts
 * are loaded by trying a chain of languages, and the language that worked is remembered per
 * package. The licence file is extracted under a name built from the selected language.
 */
#include "app/LanguageSelection.h"

#include "config/Configuration.h"
#include "payload/PayloadExtractor.h"
#include "resources/Resources.h"
#include "window/Window.h"

#include <algorithm>

namespace
{
constexpr LANGID kEnglishUk = 2057;
constexpr LANGID kEnglishUs = 1033;
// The low ten bits of a LANGID are the primary language: 2057 & 0x3FF and 1033 & 0x3FF both give
// 9, so the two count as the same language here.
constexpr long kPrimaryLanguageMask = 0x3FF;
const wchar_t kEulaFolder[] = L"Installer\\Eula\\";

bool Listed(const std::vector<long>& languages, long language)
{
    return std::find(languages.begin(), languages.end(), language) != languages.end();
}
} // namespace

// Only these two ids turn on right-to-left layout; every other language, 0 included, is
// left-to-right.
bool IsRightToLeft(LANGID language) { return language == 1025 || language == 1037; }

LANGID ChooseLanguage(const LanguageChoiceInputs& inputs, std::wstring* reason)
{
    const auto because = [reason](const std::wstring& why, long language) {
        if (reason)
            *reason = why;
        return static_cast<LANGID>(language);
    };
    const std::vector<long>& languages = inputs.languages;
    // -1 means nothing was stored, so the system language becomes the candidate.
    const bool stored = inputs.storedLanguage != -1;
    const long candidate = stored ? inputs.storedLanguage : inputs.systemLanguage;
    const std::wstring source = stored ? L"the language stored for the installed product (" + std::to_wstring(candidate) + L")"
                                       : L"the system's language (" + std::to_wstring(candidate) + L")";
    if (Listed(languages, candidate))
        return because(source, candidate);
    // The first configured entry in list order wins: candidate 3079 (& 0x3FF = 7) with 1031 listed
    // gives 1031.
    const auto samePrimary = std::find_if(languages.begin(), languages.end(), [candidate](long language) {
        return (language & kPrimaryLanguageMask) == (candidate & kPrimaryLanguageMask);
    });
    if (samePrimary != languages.end())
        return because(L"the configured language nearest to " + source, *samePrimary);
    const wchar_t* const fallbacks[] = {L"the configured default language", L"English (UK)", L"English (US)"};
    const long fallbackLanguages[] = {inputs.defaultLanguage, kEnglishUk, kEnglishUs};
    for (size_t i = 0; i < 3; ++i)
        if (Listed(languages, fallbackLanguages[i]))
            return because(std::wstring(fallbacks[i]) + L", as " + source + L" is not configured", fallbackLanguages[i]);
    // An empty list yields 0, which callers treat as "not selected".
    return languages.empty() ? because(L"no language configured", 0)
                             : because(L"the first configured language", languages.front());
}

CLanguageSelector::CLanguageSelector(CConfiguration& configuration, CResources& resources, CPayloadExtractor& extractor)
    : m_configuration(configuration), m_resources(resources), m_extractor(extractor)
{
}

LANGID CLanguageSelector::SystemLanguage() const
{
    return m_systemLanguage ? m_systemLanguage() : ::GetSystemDefaultUILanguage();
}

LANGID CLanguageSelector::SelectLanguage(int runMode)
{
    // Later calls return the cached choice but still reapply the layout direction, whatever the
    // run mode.
    if (m_selected != 0)
    {
        Ui::SetRightToLeft(IsRightToLeft(m_selected));
        return m_selected;
    }
    LanguageChoiceInputs inputs;
    CPackage* main = nullptr;
    // The stored language is read only for run modes whose bits are in
    // kRunModesWithStoredLanguage, and only when a main package exists.
    if ((runMode & kRunModesWithStoredLanguage) &&
        m_configuration.GetPackage(m_configuration.GetMainPackageIndex(), main))
        inputs.storedLanguage = m_configuration.ReadLanguage(main->productCode);
    inputs.systemLanguage = SystemLanguage();
    inputs.languages = m_configuration.General().languages;
    inputs.defaultLanguage = m_configuration.GetDefaultLanguage();
    m_selected = ChooseLanguage(inputs, &m_reason);
    Ui::SetRightToLeft(IsRightToLeft(m_selected));
    return m_selected;
}

LANGID CLanguageSelector::PreparePackageText(const CPackage& package, LANGID language, long textId, std::wstring& text)
{
    // Duplicates in the chain are simply retried; the package's own first language comes last.
    std::vector<LANGID> chain = {language, SystemLanguage(), kEnglishUk, kEnglishUs};
    if (!package.languages.empty())
        chain.push_back(static_cast<LANGID>(package.languages.front()));
    LANGID loaded = 0;
    for (LANGID candidate : chain)
    {
        if (m_resources.LoadPackageTextFile(&package, candidate, package.directory, package.langFilePrefix) ==
            ResourceResult::Success)
        {
            loaded = candidate;
            break;
        }
    }
    std::wstring found;
    // The text is looked up even when no file loaded; on failure `text` keeps its previous value
    // and 0 is returned.
    if (m_resources.GetPackageText(&package, textId, found) == ResourceResult::Success)
        text = found;
    return loaded;
}

void CLanguageSelector::FetchPackageText(const CPackage& package, long textId, std::wstring& text)
{
    const auto recorded = m_packageLanguages.find(&package);
    // A package is recorded only once a file has loaded, so failed packages retry from m_selected
    // on each call.
    if (recorded == m_packageLanguages.end())
    {
        const LANGID loaded = PreparePackageText(package, m_selected, textId, text);
        if (loaded != 0)
            m_packageLanguages[&package] = loaded;
        return;
    }
    const LANGID wanted = recorded->second != 0 ? recorded->second : m_selected;
    const LANGID loaded = PreparePackageText(package, wanted, textId, text);
    // The record follows the latest result and may drop to 0, which sends the next call back to
    // m_selected.
    if (loaded != recorded->second)
        recorded->second = loaded;
}

void CLanguageSelector::PrepareLicenceFile(std::wstring& folder, std::wstring& fileName, bool overwrite)
{
    // Filling m_selected here also makes a later SelectLanguage return the default language.
    if (m_selected == 0)
        m_selected = static_cast<LANGID>(m_configuration.GetDefaultLanguage());
    fileName = m_configuration.GetEulaFilePrefix() + GetLanguageCode(m_selected) + m_configuration.GetEulaFileFormat();
    m_extractor.ExtractFile(fileName, kEulaFolder, overwrite);
    folder = m_extractor.GetDestination() + kEulaFolder;
}
