/*
 * Produces the texts of a new product folder: the Configuration.icf with a comment above each key,
 * each package's language file, a placeholder RTF licence, and kit texts with the product's name
 * filled in. CIcfText builds the configuration line by line with CR LF endings and wraps comments
 * to a fixed width. NewProductConfiguration uses it once for the general section and once per
 * package. PackageFolderNames and NameProblem work on the names given: the first turns package
 * file stems into unique folder names, and the second tells what is wrong with a product or
 * manufacturer name.
 */
#include "tools/packer/NewProductText.h"

#include "base/TextEncoding.h"

#include <algorithm>
#include <cwctype>

namespace
{
// Writes keys with their comments, CR LF ended.
class CIcfText
{
public:
    // Wrap width in characters, well under the setup's line limit even after "// " is added.
    static constexpr std::size_t kCommentWidth = 96;

    // The setup reads at most 259 characters a line: comments wrap well
    // before that, at word boundaries.
    void Comment(const std::string& text)
    {
        std::string line;
        std::size_t from = 0;
        while (from < text.size())
        {
            // Greedy wrapping: a word that would take the line past the width starts a new line,
            // and a word longer than the width sits alone, unbroken. Repeated spaces give empty
            // words, so they are kept as they stand.
            std::size_t end = text.find(' ', from);
            if (end == std::string::npos)
                end = text.size();
            const std::string word = text.substr(from, end - from);
            if (!line.empty() && line.size() + 1 + word.size() > kCommentWidth)
            {
                m_text += "// " + line + "\r\n";
                line.clear();
            }
            line += (line.empty() ? "" : " ") + word;
            from = end + 1;
        }
        // Always ends with a line, so an empty comment still writes "// ".
        m_text += "// " + line + "\r\n";
    }
    void Key(const std::string& comment, const std::string& key, const std::wstring& value)
    {
        Comment(comment);
        m_text += key + "=" + ToUtf8(value) + "\r\n";
    }
    void Section(const std::string& name)
    {
        // A blank line separates sections, but none goes before the first.
        if (!m_text.empty())
            m_text += "\r\n";
        m_text += "[" + name + "]\r\n";
    }
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
};

// {2057, 1031} gives "2057,1031"; an empty list gives "".
std::wstring NumberList(const std::vector<LANGID>& languages)
{
    std::wstring list;
    for (const LANGID language : languages)
        list += (list.empty() ? L"" : L",") + std::to_wstring(language);
    return list;
}

// Turns a zero-based index into a section name: 0 gives "PKG1".
std::wstring PackageReference(std::size_t index) { return L"PKG" + std::to_wstring(index + 1); }

// Folds case one character at a time through towlower; used to keep package folder names unique.
bool EqualsIgnoreCase(const std::wstring& a, const std::wstring& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
               return std::towlower(x) == std::towlower(y);
           });
}
} // namespace

std::string NewProductConfiguration(const NewProductFacts& product)
{
    CIcfText icf;
    icf.Comment(ToUtf8(product.productName) + ": the setup's configuration, written by packer --new.");
    icf.Comment("Lines that start with // are comments. The product's name that the wizard shows is in the");
    icf.Comment("language files, Installer\\Language\\Installer_<code>.txt (text 40000 and others).");
    icf.Section("GENERAL");
    icf.Key("The format of this file. Leave it at 2.0.", "CONFIGFILEVERSION", L"2.0");
    icf.Key("The manufacturer's name. The setup records the installed product in the registry under "
            "HKEY_LOCAL_MACHINE\\SOFTWARE\\<MANUFACTURER>\\Installer.",
            "MANUFACTURER", product.manufacturer);
    // The first package is always the main one.
    icf.Key("The main package: the product itself. Uninstalling the product always removes it.",
            "MAINPACKAGE", PackageReference(0));
    if (product.packages.size() > 1)
        icf.Comment("The other packages are installed with the main package and removed with it. A package named in "
                    "ADDONPACKAGES=PKG2,PKG3 instead is an add-on: it stays installed when the product is "
                    "uninstalled.");
    icf.Key("The languages the setup speaks (language numbers: 2057 English (UK), 1031 German, 1025 Arabic, ...). "
            "Each needs Installer\\Language\\Installer_<code>.txt and Installer\\Eula\\Licence_<code>.rtf.",
            "LANGUAGES", NumberList(product.languages));
    // The first language is the default; with no languages the key is written empty.
    icf.Key("The language used when the computer's own language is not one of LANGUAGES.", "DEFAULTLANGUAGE",
            product.languages.empty() ? std::wstring() : std::to_wstring(product.languages.front()));
    icf.Key("The name of the font of the wizard's texts; FONTFILE is its file in Installer\\Graphic\\ (the default skin "
            "brings this one). Arabic, Hebrew, Thai, Vietnamese and Chinese (Taiwan) use the system's font instead.",
            "FONT", kDefaultSkinFontFace);
    icf.Key("The font file, in Installer\\Graphic\\.", "FONTFILE", kDefaultSkinFontFile);
    icf.Key("Colour of the pages' text, as red,green,blue (these colours suit the default skin).", "TEXTCOLOR",
            L"40,48,58");
    icf.Key("Colour of the caption on the window's title bar.", "CAPTIONTEXTCOLOR", L"245,245,245");
    icf.Key("Colour of text that cannot be used at the moment.", "DIMMEDTEXTCOLOR", L"150,156,164");
    icf.Key("Colour of the entries of a list.", "LISTTEXTCOLOR", L"40,48,58");
    icf.Key("Colour of the selected entry's text in a list.", "LISTSELECTEDTEXTCOLOR", L"255,255,255");
    icf.Key("Colour behind the selected entry of a list.", "LISTSELECTEDBACKGROUNDCOLOR", L"47,122,217");
    icf.Key("Colour behind the list entry under the mouse pointer.", "LISTFLYBYSELECTEDCOLOR", L"229,238,250");
    icf.Key("The licence files: Installer\\Eula\\<EULAFILEPREFIX><code><EULAFILEFORMAT>, one per language "
            "(Licence_eng.rtf for 2057).",
            "EULAFILEPREFIX", L"Licence_");
    icf.Key("The licence files' extension.", "EULAFILEFORMAT", L"rtf");

    for (std::size_t i = 0; i < product.packages.size(); ++i)
    {
        const NewPackage& package = product.packages[i];
        const MsiFacts& facts = package.facts;
        icf.Section(ToUtf8(PackageReference(i)));
        icf.Key("The package file, in Packages\\<PACKAGEDIRECTORY>\\Setup\\.", "PACKAGENAME", package.fileName);
        icf.Key("The kind of package: MSI (a Windows Installer package) or EXE (a program).", "PACKAGETYPE", L"MSI");
        icf.Key("The package's folder under Packages\\; it also names the package's log file.", "PACKAGEDIRECTORY",
                package.folder);
        icf.Key("The package's version (its ProductVersion): the setup compares it with the version installed.",
                "VERSION", facts.productVersion);
        // Without an UpgradeCode the key is left out rather than written empty.
        if (!facts.upgradeCode.empty())
            icf.Key("The package's UpgradeCode: how the setup finds any installed version of it.", "UPGRADECODE",
                    facts.upgradeCode);
        icf.Key("The package's ProductCode: how the setup finds this version of it installed.", "PRODUCTGUID",
                facts.productCode);
        icf.Key("The package's own texts: Packages\\<PACKAGEDIRECTORY>\\Language\\<LANGFILEPREFIX><language "
                "number>.txt (text 1 is the name the wizard shows for the package).",
                "LANGFILEPREFIX", package.folder + L"_");
        icf.Key("The languages the package's texts come in.", "PKGLANGUAGES", NumberList(product.languages));
        // The main package gets no UNINSTALLMODE, since it is always removed. Any other package
        // without an UpgradeCode gets IF_SAME_VERSION, as no other version of it can be found; one
        // with an UpgradeCode gets ALWAYS.
        if (i > 0)
            icf.Key(facts.upgradeCode.empty()
                        ? "Uninstalling the product removes this package when this very version is installed "
                          "(the package has no UpgradeCode to find other versions by)."
                        : "Uninstalling the product removes this package (ALWAYS), only when this very version is "
                          "installed (IF_SAME_VERSION), or never (NO).",
                    "UNINSTALLMODE", facts.upgradeCode.empty() ? L"IF_SAME_VERSION" : L"ALWAYS");
    }
    return icf.Text();
}

std::string PackageLanguageText(const NewPackage& package, LANGID language)
{
    // A package without a ProductName is shown under its folder name.
    const std::wstring name = package.facts.productName.empty() ? package.folder : package.facts.productName;
    return "// The texts of the package " + ToUtf8(package.fileName) + ", language " + std::to_string(language) +
           ".\r\n// 1 = the name the wizard shows for the package.\r\n1\t" + ToUtf8(name) + "\r\n";
}

std::string LicencePlaceholder(const std::wstring& productName)
{
    std::string escaped;
    for (const wchar_t c : productName)
    {
        if (c == L'\\' || c == L'{' || c == L'}')
            escaped += std::string("\\") + static_cast<char>(c);
        else if (c >= 0x20 && c < 0x80)
            escaped += static_cast<char>(c);
        else
            escaped += "\\u" + std::to_string(static_cast<short>(c)) + "?";
    }
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20\r\n"
           "{\\b " + escaped + ": licence agreement}\\par\\par\r\n"
           "This is a placeholder. Replace this file with the licence agreement of " + escaped +
           " in this language, saved as RTF.\\par\r\n}\r\n";
}

std::string FillProductName(const std::string& text, const std::wstring& productName)
{
    static const std::string kToken = "%PRODUCTNAME%";
    const std::string name = ToUtf8(productName);
    std::string filled;
    std::size_t from = 0;
    // Each search starts after the last replaced token in the original text, so a name that itself
    // holds "%PRODUCTNAME%" is not replaced again; "Install %PRODUCTNAME%" with "Foo" gives
    // "Install Foo".
    for (std::size_t at = text.find(kToken); at != std::string::npos; at = text.find(kToken, from))
    {
        filled.append(text, from, at - from);
        filled += name;
        from = at + kToken.size();
    }
    filled.append(text, from, std::string::npos);
    return filled;
}

std::vector<std::wstring> PackageFolderNames(const std::vector<std::wstring>& stems)
{
    std::vector<std::wstring> names;
    for (const std::wstring& stem : stems)
    {
        std::wstring name;
        // Control characters and those in the list become '_', so "a?b" gives "a_b".
        for (const wchar_t c : stem)
            name += (c < 0x20 || std::wstring(L"<>:\"/\\|?*%").find(c) != std::wstring::npos) ? L'_' : c;
        // Trailing dots and spaces are dropped, as Windows does not keep them on folder names; a
        // name left empty becomes "Package".
        while (!name.empty() && (name.back() == L'.' || name.back() == L' '))
            name.pop_back();
        if (name.empty())
            name = L"Package";
        const std::wstring base = name;
        // Names taken earlier in the list, compared without regard to case, push this one to " 2",
        // " 3" and so on: stems {"App", "app", "app"} give {"App", "app 2", "app 3"}.
        for (int number = 2; std::any_of(names.begin(), names.end(),
                                         [&name](const std::wstring& taken) { return EqualsIgnoreCase(taken, name); });
             ++number)
            name = base + L" " + std::to_wstring(number);
        names.push_back(name);
    }
    return names;
}

std::string NameProblem(const std::wstring& name, bool isManufacturer)
{
    const char* what = isManufacturer ? "the manufacturer's name" : "the product's name";
    // A name of only spaces, or with no characters at all, counts as empty.
    if (name.find_first_not_of(L' ') == std::wstring::npos)
        return std::string(what) + " is empty";
    if (std::any_of(name.begin(), name.end(), [](wchar_t c) { return c < 0x20; }))
        return std::string(what) + " holds a line break or a tab";
    // Only the manufacturer is checked for backslashes, since the configuration uses it as a
    // single registry key name under SOFTWARE.
    if (isManufacturer && name.find(L'\\') != std::wstring::npos)
        return std::string(what) + " holds a backslash (it names a registry key)";
    // An empty result means the name is usable.
    return std::string();
}
