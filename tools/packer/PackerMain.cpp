// packer: turns a payload folder into a setup file.
//
//   packer --program Installer.exe --payload <folder> --output Setup.exe [--level 0-9]
//          [--block-megabytes N] [--exe-filter]
#include "tools/packer/SetupPacker.h"

#include <cstdio>
#include <cwchar>
#include <string>

namespace
{
constexpr const char* kUsage =
    "Usage: packer --program <Installer.exe> --payload <folder> --output <Setup.exe> [--level 0-9]\n"
    "              [--block-megabytes N] [--exe-filter]\n"
    "\n"
    "Writes <Setup.exe>: the program, the payload marker and a 7z archive (LZMA) of <folder>.\n"
    "The folder holds Installer\\... (configuration, skin, languages, licences) and\n"
    "Packages\\<name>\\... (one folder per package). Each package folder, and the common\n"
    "custom actions, are compressed as blocks of their own (of at most N MB each, 24 unless\n"
    "given; a larger file is a block by itself), so the setup reads its own files without\n"
    "unpacking packages and unpacks blocks side by side. A package's Language\\ and Graphic\\\n"
    "files, which the wizard shows, stay with the setup's own files. With --exe-filter, the\n"
    "programs (.exe .dll .sys .ocx .cpl .drv .scr .efi) of the packages and the custom\n"
    "actions go into blocks of their own, each passed through the x86 branch filter (BCJ)\n"
    "before LZMA when that makes it smaller (it does for single programs, it tends not to\n"
    "for many related libraries); packing then takes longer.\n"
    "Exit code: 0 done, 1 failed, 2 wrong usage.\n";

// A whole decimal number from `lowest` to `highest`.
template <typename Number>
bool ReadNumber(const wchar_t* text, long lowest, long highest, Number& number)
{
    wchar_t* end = nullptr;
    const long value = std::wcstol(text, &end, 10);
    if (!end || end == text || *end != L'\0' || value < lowest || value > highest)
        return false;
    number = static_cast<Number>(value);
    return true;
}

int UsageError(const char* message)
{
    std::fprintf(stderr, "packer: %s\n\n%s", message, kUsage);
    return 2;
}
} // namespace

int wmain(int argc, wchar_t** argv)
{
    PackRequest request;
    for (int i = 1; i < argc; ++i)
    {
        const std::wstring option = argv[i];
        if (option == L"--help" || option == L"-h" || option == L"/?")
        {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (option == L"--exe-filter")
        {
            request.x86Filter = true;
            continue;
        }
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
            if (!ReadNumber(value, 0, 9, request.compressionLevel))
                return UsageError("--level takes a number from 0 to 9");
        }
        else if (option == L"--block-megabytes")
        {
            if (!ReadNumber(value, 1, 4096, request.blockMegabytes))
                return UsageError("--block-megabytes takes a number from 1 to 4096");
        }
        else
            return UsageError("unknown option");
    }
    if (request.program.empty() || request.payloadFolder.empty() || request.output.empty())
        return UsageError("--program, --payload and --output are all required");

    PackSummary summary;
    std::string error;
    if (!PackSetup(request, summary, error))
    {
        std::fprintf(stderr, "packer: %s\n", error.c_str());
        return 1;
    }
    std::printf("packer: wrote %s: %zu files in %zu folders, %zu blocks (%zu with the x86 filter), %llu payload "
                "bytes, %llu bytes in all\n",
                request.output.u8string().c_str(), summary.files, summary.folders, summary.blocks, summary.x86Blocks,
                static_cast<unsigned long long>(summary.payloadBytes),
                static_cast<unsigned long long>(summary.outputBytes));
    return 0;
}
