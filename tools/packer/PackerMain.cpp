// packer: turns a product folder into a setup file, or makes a new product
// folder to start from.
//
//   packer [--program Installer.exe] --payload <folder> --output Setup.exe [--level 0-9]
//          [--block-megabytes N] [--threads N] [--exe-filter] [--warnings-as-errors]
//   packer --check --payload <folder> [--warnings-as-errors]
//   packer --new <folder> --name <product name> --manufacturer <name> [--languages 2057,1031]
//          <package.msi>...
#include "base/TextEncoding.h"
#include "config/LanguageCodes.h"
#include "tools/packer/NewProduct.h"
#include "tools/packer/NewProductText.h"
#include "tools/packer/SetupPacker.h"
#include "tools/packer/checks/PayloadCheck.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <string>

namespace fs = std::filesystem;

namespace
{
// Printed whole by wmain for --help, -h or /?, and after the message of every usage error; the
// exit codes it lists are the ones Pack, NewProduct and UsageError return.
constexpr const char* kUsage =
    "Usage: packer [--program <Installer.exe>] --payload <folder> --output <Setup.exe> [--level 0-9]\n"
    "              [--block-megabytes N] [--threads N] [--exe-filter]\n"
    "              [--warnings-as-errors | --skip-checks]\n"
    "       packer --check --payload <folder> [--warnings-as-errors]\n"
    "       packer --new <folder> --name \"<product name>\" --manufacturer \"<name>\"\n"
    "              [--languages 2057,1031,...] <package.msi>...\n"
    "\n"
    "Packing: writes <Setup.exe>: the setup program, the payload marker and a 7z archive (LZMA)\n"
    "of the product folder <folder>. The program is --program, or Installer.exe in the packer's\n"
    "own folder when --program is not given.\n"
    "The folder holds Installer\\... (configuration, skin, languages, licences) and\n"
    "Packages\\<name>\\... (one folder per package). The skin is Installer\\Graphic\\: every file\n"
    "of the default skin (the Skin\\ folder beside the packer) that the product's\n"
    "Installer\\Graphic\\ lacks is packed there too, so a product brings only the images it\n"
    "changes (its own files win; names compare without regard to case). The product folder\n"
    "itself is not changed. Packing fails when neither has Skin.icf.\n"
    "Each package folder, and the common custom actions, are compressed as blocks of their own\n"
    "(of at most N MB each, 24 unless given; a larger file is a block by itself), so the setup\n"
    "reads its own files without unpacking packages and unpacks blocks side by side. A package's\n"
    "Language\\ and Graphic\\ files, which the wizard shows, stay with the setup's own files.\n"
    "--level sets the LZMA level (9 unless given); the dictionary is at most 24 MB whatever the\n"
    "level, which bounds the memory the setup takes to unpack (about that much a core). A block\n"
    "over 96 MB (a large file) is LZMA2 in 96 MB chunks compressed side by side, at level 5 at most.\n"
    "Blocks are compressed side by side, one per processor core (at most 8) or --threads N; each\n"
    "takes memory of its own. The setup file is the same whatever the number.\n"
    "With --exe-filter, the programs (.exe .dll .sys .ocx .cpl .drv .scr .efi) of the packages\n"
    "and the custom actions go into blocks of their own, each passed through the x86 branch\n"
    "filter (BCJ) before LZMA when that makes it smaller (it does for single programs, it tends\n"
    "not to for many related libraries); packing then takes longer.\n"
    "\n"
    "Checks: before it packs, the packer checks the product folder as the setup will read it\n"
    "(with the default skin merged in): the text files' encodings, the configuration's lines,\n"
    "sections, keys and values, required keys and references, the files the configuration\n"
    "names, each Windows Installer package's ProductCode, UpgradeCode and ProductVersion\n"
    "against its section, the language files and licences, the skin's images and font.\n"
    "Each finding is a line on standard output, paths relative to the product folder:\n"
    "  Installer\\Configuration.icf(12): error: <what is wrong>, <what to do>\n"
    "  Installer\\Language\\Installer_ger.txt: warning: <about the whole file>\n"
    "and a last line counts them (packer: 1 error, 2 warnings). An error stops packing: no\n"
    "setup file is written and the exit code is 1. Warnings are reported and packing goes on.\n"
    "  --check               check only: write nothing (no --output needed)\n"
    "  --warnings-as-errors  a warning stops packing (and fails --check) as an error does\n"
    "  --skip-checks         pack without checking (a setup broken on purpose, to test how the\n"
    "                        setup meets a broken product)\n"
    "\n"
    "New product (--new): writes the folder <folder>, which must not exist or be empty:\n"
    "  Installer\\Configuration.icf          the configuration (UTF-8, every key commented): the\n"
    "                                       first package is the main package, each package's\n"
    "                                       ProductCode, UpgradeCode and ProductVersion come\n"
    "                                       from the package\n"
    "  Installer\\Language\\Installer_<code>.txt\n"
    "                                       the setup's texts per language, from the Languages\\\n"
    "                                       folder beside the packer, with the product's name\n"
    "                                       filled in (English where that folder has no file)\n"
    "  Installer\\Eula\\Licence_<code>.rtf    a placeholder: replace it with the licence\n"
    "  Packages\\<name>\\Setup\\<package.msi> each package, in a folder named after its file\n"
    "  Packages\\<name>\\Language\\<name>_<number>.txt\n"
    "                                       the package's name as the wizard shows it (the\n"
    "                                       package's ProductName)\n"
    "--languages takes language numbers (2057 English (UK), 1031 German, 1025 Arabic, ...);\n"
    "the first is the default language; 2057 alone when not given. Packages are Windows\n"
    "Installer packages (.msi). The folder packs at once with the default program and skin:\n"
    "  packer --payload <folder> --output Setup.exe\n"
    "\n"
    "Exit code: 0 done, 1 failed (or errors found), 2 wrong usage.\n";

// A whole decimal number from `lowest` to `highest`.
template <typename Number>
bool ReadNumber(const wchar_t* text, long lowest, long highest, Number& number)
{
    wchar_t* end = nullptr;
    const long value = std::wcstol(text, &end, 10);
    // The whole text must be the number: "", "9x" or "1.5" leave `end` short of the terminator and
    // fail. wcstol also takes leading blanks and a sign, so " 7" passes and "-1" then fails a
    // lowest of 0. A value too large for long comes back clamped to LONG_MAX and fails any smaller
    // `highest`. Example: "10" against 0 to 9 fails.
    if (!end || end == text || *end != L'\0' || value < lowest || value > highest)
        return false;
    // The cast comes after the range test, so `lowest` and `highest` must fit Number; LANGID takes
    // 1 to 0xFFFF.
    number = static_cast<Number>(value);
    return true;
}

int UsageError(const std::string& message)
{
    // The message goes to standard error, then a blank line, then the full usage text; 2 is the
    // wrong-usage exit code.
    std::fprintf(stderr, "packer: %s\n\n%s", message.c_str(), kUsage);
    return 2;
}

fs::path PackerFolder() { return fs::path(RunningProgramPath()).parent_path(); }

// "2057,1031": each a language the setup knows, each once.
bool ReadLanguages(const std::wstring& list, std::vector<LANGID>& languages, std::string& problem)
{
    // Clearing first means a repeated --languages replaces the earlier list instead of adding to
    // it.
    languages.clear();
    std::size_t from = 0;
    // `<=` makes the loop also read the piece after the last comma, so an empty list or a trailing
    // comma ("2057,") gives an empty item, which fails ReadNumber and is reported.
    while (from <= list.size())
    {
        std::size_t comma = list.find(L',', from);
        if (comma == std::wstring::npos)
            comma = list.size();
        const std::wstring item = list.substr(from, comma - from);
        LANGID language = 0;
        // A number that parses but has no code from GetLanguageCode is one the setup cannot use,
        // and is rejected just like text.
        if (!ReadNumber(item.c_str(), 1, 0xFFFF, language) || GetLanguageCode(language).empty())
        {
            problem = "--languages: \"" + ToUtf8(item) + "\" is not a language number the setup knows";
            return false;
        }
        // A repeated language is dropped without complaint and the first place is kept:
        // "2057,1031,2057" gives {2057, 1031}, so 2057 stays the default.
        if (std::find(languages.begin(), languages.end(), language) == languages.end())
            languages.push_back(language);
        // At the last item `comma` equals the size, so `from` becomes size + 1 and the loop ends.
        from = comma + 1;
    }
    return true;
}

int NewProduct(int argc, wchar_t** argv)
{
    NewProductRequest request;
    request.kitFolder = PackerFolder();
    for (int i = 1; i < argc; ++i)
    {
        const std::wstring option = argv[i];
        // Anything that does not start with "--" is a package path, so packages may stand before,
        // between or after the options, in the order given.
        if (option.rfind(L"--", 0) != 0)
        {
            request.packages.emplace_back(option);
            continue;
        }
        // Every option of --new takes a value, so one standing last on the line is an error rather
        // than being ignored.
        if (i + 1 >= argc)
            return UsageError("an option is missing its value");
        const wchar_t* value = argv[++i];
        std::string problem;
        if (option == L"--new")
            request.folder = value;
        else if (option == L"--name")
            request.productName = value;
        else if (option == L"--manufacturer")
            request.manufacturer = value;
        else if (option == L"--languages")
        {
            // A later --name, --manufacturer or --new simply overwrites an earlier one; only
            // --languages is checked as it is read.
            if (!ReadLanguages(value, request.languages, problem))
                return UsageError(problem);
        }
        else
            return UsageError("--new does not take " + ToUtf8(option));
    }
    if (request.folder.empty())
        return UsageError("--new needs the folder to write");
    // The product name is checked before the manufacturer, and only the first problem is reported,
    // with the option it came from.
    for (const bool isManufacturer : {false, true})
    {
        const std::string problem = NameProblem(isManufacturer ? request.manufacturer : request.productName, isManufacturer);
        if (!problem.empty())
            return UsageError(problem + " (" + (isManufacturer ? "--manufacturer" : "--name") + ")");
    }
    if (request.packages.empty())
        return UsageError("--new needs at least one package (.msi)");
    for (const fs::path& package : request.packages)
    {
        std::wstring extension = package.extension().wstring();
        // Lowercasing the extension lets "Setup.MSI" pass; a path without an extension gives ""
        // and is refused.
        for (wchar_t& c : extension)
            c = static_cast<wchar_t>(std::towlower(c));
        if (extension != L".msi")
            return UsageError(package.u8string() + ": only Windows Installer packages (.msi) can be added");
    }
    // With no --languages, English (UK) alone, 2057, is both the only and the default language.
    if (request.languages.empty())
        request.languages.push_back(2057);

    std::vector<std::string> report;
    std::string error;
    // The report lines are printed even when writing failed, before the error, so that what was
    // already done shows.
    const bool written = WriteNewProduct(request, report, error);
    for (const std::string& line : report)
        std::printf("packer: %s\n", line.c_str());
    if (!written)
    {
        std::fprintf(stderr, "packer: %s\n", error.c_str());
        return 1;
    }
    // The folder is printed twice, once in the message and once in the packing command to run
    // next.
    std::printf("packer: the product folder %s is ready. Replace the licence placeholders, then pack it:\n"
                "  packer.exe --payload \"%s\" --output Setup.exe\n",
                request.folder.u8string().c_str(), request.folder.u8string().c_str());
    return 0;
}

// Prints the findings and their count; true when they allow packing.
bool ReportFindings(const std::vector<Finding>& findings, bool warningsAsErrors)
{
    // Findings go to standard output and are flushed, so they come out ahead of any message
    // written later to standard error.
    for (const Finding& finding : findings)
        std::printf("%s\n", FormatFinding(finding).c_str());
    std::printf("%s\n", FindingsSummary(findings).c_str());
    std::fflush(stdout);
    // Errors always block packing; warnings block it only with --warnings-as-errors. Example: 0
    // errors and 2 warnings give true, or false with the flag.
    return CountFindings(findings, Severity::Error) == 0 &&
           (!warningsAsErrors || CountFindings(findings, Severity::Warning) == 0);
}

int Pack(int argc, wchar_t** argv)
{
    PackRequest request;
    bool checkOnly = false;
    bool warningsAsErrors = false;
    bool skipChecks = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::wstring option = argv[i];
        // These four take no value; OR-ing each flag makes repeating it harmless and keeps the
        // order of options free.
        if (option == L"--exe-filter" || option == L"--check" || option == L"--warnings-as-errors" ||
            option == L"--skip-checks")
        {
            request.x86Filter = request.x86Filter || option == L"--exe-filter";
            skipChecks = skipChecks || option == L"--skip-checks";
            checkOnly = checkOnly || option == L"--check";
            warningsAsErrors = warningsAsErrors || option == L"--warnings-as-errors";
            continue;
        }
        // Every other option takes the next argument as its value, even one starting with "--".
        if (i + 1 >= argc)
            return UsageError("an option is missing its value");
        const wchar_t* value = argv[++i];
        if (option == L"--program")
            request.program = value;
        else if (option == L"--payload")
            request.payloadFolder = value;
        else if (option == L"--output")
            request.output = value;
        else if (option == L"--level")
        {
            // The same 0 to 9 that PackSetup tests again before it packs.
            if (!ReadNumber(value, 0, 9, request.compressionLevel))
                return UsageError("--level takes a number from 0 to 9");
        }
        else if (option == L"--block-megabytes")
        {
            if (!ReadNumber(value, 1, 4096, request.blockMegabytes))
                return UsageError("--block-megabytes takes a number from 1 to 4096");
        }
        else if (option == L"--threads")
        {
            if (!ReadNumber(value, 1, 64, request.threads))
                return UsageError("--threads takes a number from 1 to 64");
        }
        else
            return UsageError("unknown option");
    }
    if (request.payloadFolder.empty())
        return UsageError("--payload is required");
    // --check and --output exclude each other, and packing needs --output, so exactly one of them
    // must be given.
    if (checkOnly && !request.output.empty())
        return UsageError("--check writes nothing: leave out --output");
    if (!checkOnly && request.output.empty())
        return UsageError("--output is required (or --check to check only)");
    // The default skin is set even for --check, because the checks read the product with that skin
    // merged in.
    request.defaultSkinFolder = PackerFolder() / "Skin";
    // The setup program is needed only to pack; a missing default is a usage error (2), named
    // here, before any checking is done.
    if (!checkOnly && request.program.empty())
    {
        request.program = PackerFolder() / "Installer.exe";
        std::error_code code;
        if (!fs::is_regular_file(request.program, code))
            return UsageError("no --program given, and there is no setup program " + request.program.u8string() +
                              " beside the packer");
    }
    if (checkOnly && skipChecks)
        return UsageError("--check and --skip-checks exclude each other");
    std::vector<Finding> findings;
    std::string error;
    // Skipping checks leaves the findings empty and prints no findings or summary line; `passed`
    // is then true whatever the flags.
    if (skipChecks)
        findings.clear();
    else if (!CheckPayload(request.payloadFolder, request.defaultSkinFolder, findings, error))
    {
        std::fprintf(stderr, "packer: %s\n", error.c_str());
        return 1;
    }
    const bool passed = skipChecks || ReportFindings(findings, warningsAsErrors);
    if (checkOnly)
        return passed ? 0 : 1;
    if (!passed)
    {
        // The reason given is errors whenever there is at least one, otherwise the warnings that
        // --warnings-as-errors turned into a stop.
        std::fprintf(stderr, "packer: %s stop packing; no setup file was written\n",
                     CountFindings(findings, Severity::Error) > 0 ? "errors" : "warnings (--warnings-as-errors)");
        return 1;
    }

    PackSummary summary;
    // PackSetup writes to "<output>.partial" and renames it only when all went well, removing it
    // otherwise, so a failure leaves no half-written setup file under the output's name.
    if (!PackSetup(request, summary, error))
    {
        std::fprintf(stderr, "packer: %s\n", error.c_str());
        return 1;
    }
    // defaultSkinFiles counts the skin files taken from beside the packer; x86Blocks comes from
    // the writer, and payloadBytes is the size of the files before compression.
    std::printf("packer: wrote %s: %zu files in %zu folders (%zu files from the default skin), %zu blocks (%zu with "
                "the x86 filter), %llu payload bytes, %llu bytes in all\n",
                request.output.u8string().c_str(), summary.files, summary.folders, summary.defaultSkinFiles,
                summary.blocks, summary.x86Blocks, static_cast<unsigned long long>(summary.payloadBytes),
                static_cast<unsigned long long>(summary.outputBytes));
    return 0;
}
} // namespace

int wmain(int argc, wchar_t** argv)
{
    // All arguments are scanned before any is parsed, so a help option anywhere wins, even
    // standing where an option's value would go, and --new anywhere selects the new-product mode.
    bool newProduct = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::wstring option = argv[i];
        if (option == L"--help" || option == L"-h" || option == L"/?")
        {
            std::fputs(kUsage, stdout);
            return 0;
        }
        newProduct = newProduct || option == L"--new";
    }
    // Each mode parses the whole line again by its own rules, so an option that belongs only to
    // the other mode is a usage error.
    return newProduct ? NewProduct(argc, argv) : Pack(argc, argv);
}
