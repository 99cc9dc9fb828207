// The one language a run speaks: chosen from the configured languages by the
// stored language of an installed product, the system's language and fixed
// fallbacks; the short codes that name the language and licence files; and
// the package texts with their own fallback chain.
#pragma once

#include "base/Platform.h"
#include "config/LanguageCodes.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

class CConfiguration;
class CPackage;
class CPayloadExtractor;
class CResources;

bool IsRightToLeft(LANGID language);

// Run modes whose language is the one stored for the installed product.
constexpr int kRunModesWithStoredLanguage = 0x1D; // bits 1, 4, 8 and 16

struct LanguageChoiceInputs
{
    long storedLanguage = -1; // -1: none stored or not a maintenance run
    LANGID systemLanguage = 0;
    std::vector<long> languages; // LANGUAGES
    long defaultLanguage = 0;    // DEFAULTLANGUAGE
};

// The language for a run (pure): the stored or system language when it is
// configured, else one of its primary language, else the default, English
// (UK), English (US), and last the first configured language. `reason`,
// when given, receives why (for the setup's log).
LANGID ChooseLanguage(const LanguageChoiceInputs& inputs, std::wstring* reason = nullptr);

class CLanguageSelector
{
public:
    using SystemLanguageSource = std::function<LANGID()>;

    CLanguageSelector(CConfiguration& configuration, CResources& resources, CPayloadExtractor& extractor);

    // Replaces GetSystemDefaultUILanguage (tests).
    void SetSystemLanguageSource(SystemLanguageSource source) { m_systemLanguage = std::move(source); }

    // Chooses the language unless one is chosen already; returns it.
    LANGID SelectLanguage(int runMode);
    LANGID Selected() const { return m_selected; }
    void SetSelected(LANGID language, std::wstring reason)
    {
        m_selected = language;
        m_reason = std::move(reason);
    }
    // Why the selected language was chosen.
    const std::wstring& Reason() const { return m_reason; }

    // A package's text in the language recorded for it, loading its file
    // with the fallback chain when needed.
    void FetchPackageText(const CPackage& package, long textId, std::wstring& text);
    // Loads the package's language file for `language` or the first of the
    // fallbacks that exists; returns the language loaded (0 for none) and
    // copies the text.
    LANGID PreparePackageText(const CPackage& package, LANGID language, long textId, std::wstring& text);
    void ForgetPackageLanguages() { m_packageLanguages.clear(); }

    // Extracts the licence file of the selected language into the cache's
    // Installer\Eula\; gives its folder and name.
    void PrepareLicenceFile(std::wstring& folder, std::wstring& fileName, bool overwrite);

private:
    LANGID SystemLanguage() const;

    CConfiguration& m_configuration;
    CResources& m_resources;
    CPayloadExtractor& m_extractor;
    SystemLanguageSource m_systemLanguage;
    LANGID m_selected = 0;
    std::wstring m_reason;
    std::map<const CPackage*, LANGID> m_packageLanguages;
};
