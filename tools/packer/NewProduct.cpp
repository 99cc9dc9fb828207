/*
 * Builds a new product folder from a request. It checks that the target folder is missing or
 * empty, reads each package's MSI facts and the kit's setup text for each language, and only then
 * writes. All file contents are produced in memory first, so an unusable package or missing kit
 * text leaves nothing written; writing then stops at the first file or copy that fails. Each
 * written file and each copied package adds a line to `report`.
 */
#include "tools/packer/NewProduct.h"

#include "config/LanguageCodes.h"
#include "tools/packer/MsiFacts.h"
#include "tools/packer/NewProductText.h"

#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace
{
// The language whose kit texts stand in when a language has none of its own.
constexpr LANGID kEnglish = 2057;

// A path as Windows writes it, whatever separators it was given with.
std::string Plain(fs::path path) { return path.make_preferred().u8string(); }
std::string Show(const fs::path& path) { return "\"" + Plain(path) + "\""; }

bool ReadBytes(const fs::path& file, std::string& bytes)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Reaching the end of the file sets eof and fail, which are expected here; only bad marks a
    // read error.
    return !in.bad();
}

bool WriteBytes(const fs::path& file, const std::string& bytes, std::string& error)
{
    std::error_code code;
    // A failure here is kept in `code` and reported after the write, which also fails without its
    // folder.
    fs::create_directories(file.parent_path(), code);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // A failed open leaves the stream failed, so `!out` also covers a file that could not be
    // created.
    if (code || !out)
    {
        error = "cannot write " + Show(file);
        return false;
    }
    return true;
}

bool FolderIsFree(const fs::path& folder, std::string& error)
{
    std::error_code code;
    if (!fs::exists(folder, code))
        return true;
    if (!fs::is_directory(folder, code))
        error = Show(folder) + " exists and is not a folder; name a new folder";
    else if (!fs::is_empty(folder, code))
        error = "the folder " + Show(folder) + " exists and is not empty; name a new folder";
    // Relies on `error` arriving empty, since only the two refusals above set it.
    return error.empty();
}

bool ReadPackages(const NewProductRequest& request, std::vector<NewPackage>& packages, std::string& error)
{
    std::vector<std::wstring> stems;
    for (const fs::path& file : request.packages)
    {
        NewPackage package;
        if (!ReadMsiFacts(file, package.facts, error))
            return false;
        package.fileName = file.filename().wstring();
        packages.push_back(package);
        stems.push_back(file.stem().wstring());
    }
    // Folder names come from all the file stems together, so two packages with the same stem get
    // distinct folders, in the same order as `packages`.
    const std::vector<std::wstring> folders = PackageFolderNames(stems);
    for (std::size_t i = 0; i < packages.size(); ++i)
        packages[i].folder = folders[i];
    return true;
}

// The kit's texts for each language, English where the kit has none.
bool ReadKitTexts(const NewProductRequest& request, std::vector<std::string>& texts, std::vector<std::string>& report,
                  std::string& error)
{
    const fs::path kitTexts = request.kitFolder / "Languages";
    for (const LANGID language : request.languages)
    {
        const fs::path file = kitTexts / (L"Installer_" + GetLanguageCode(language) + L".txt");
        std::string text;
        if (!ReadBytes(file, text))
        {
            // Falls back to the English file. The language is still written under its own file
            // name, holding English texts, and the report says so.
            const fs::path english = kitTexts / (L"Installer_" + GetLanguageCode(kEnglish) + L".txt");
            if (!ReadBytes(english, text))
            {
                error = "the kit's setup texts are missing: neither " + Show(file) + " nor " + Show(english) +
                        " can be read";
                return false;
            }
            report.push_back("the kit has no texts for language " + std::to_string(language) + " (" + Show(file) +
                             "): its file holds the English texts; translate them");
        }
        // `texts` stays parallel to `request.languages`, which WriteNewProduct relies on when it
        // pairs them by index.
        texts.push_back(FillProductName(text, request.productName));
    }
    return true;
}
} // namespace

bool WriteNewProduct(const NewProductRequest& request, std::vector<std::string>& report, std::string& error)
{
    if (!FolderIsFree(request.folder, error))
        return false;
    NewProductFacts product{request.productName, request.manufacturer, request.languages, {}};
    std::vector<std::string> texts;
    // Both reads happen before any write, so a failure here leaves the target untouched.
    if (!ReadPackages(request, product.packages, error) || !ReadKitTexts(request, texts, report, error))
        return false;

    const fs::path installer = request.folder / "Installer";
    std::vector<std::pair<fs::path, std::string>> files;
    files.emplace_back(installer / "Configuration.icf", NewProductConfiguration(product));
    for (std::size_t i = 0; i < request.languages.size(); ++i)
    {
        const std::wstring code = GetLanguageCode(request.languages[i]);
        files.emplace_back(installer / "Language" / (L"Installer_" + code + L".txt"), texts[i]);
        files.emplace_back(installer / "Eula" / (L"Licence_" + code + L".rtf"), LicencePlaceholder(request.productName));
    }
    // Package text files are named by language number, while the setup's own files above use the
    // language code from GetLanguageCode.
    for (const NewPackage& package : product.packages)
        for (const LANGID language : request.languages)
            files.emplace_back(request.folder / "Packages" / package.folder / "Language" /
                                   (package.folder + L"_" + std::to_wstring(language) + L".txt"),
                               PackageLanguageText(package, language));
    for (const auto& file : files)
    {
        if (!WriteBytes(file.first, file.second, error))
            return false;
        report.push_back("wrote " + Plain(file.first));
    }
    for (std::size_t i = 0; i < product.packages.size(); ++i)
    {
        // `request.packages[i]` and `product.packages[i]` are the same package, because
        // ReadPackages kept the order.
        const fs::path target = request.folder / "Packages" / product.packages[i].folder / "Setup" /
                                product.packages[i].fileName;
        std::error_code code;
        fs::create_directories(target.parent_path(), code);
        // copy_file reports errors through `code`; the message is added only when it holds one.
        if (code || !fs::copy_file(request.packages[i], target, fs::copy_options::overwrite_existing, code))
        {
            error = "cannot copy " + Show(request.packages[i]) + " to " + Show(target) +
                    (code ? ": " + code.message() : std::string());
            return false;
        }
        report.push_back("copied " + Plain(request.packages[i]) + " to " + Plain(target));
    }
    return true;
}
