// payload_probe: drives the payload extractor from outside, for end-to-end
// tests, the benchmark and the demo. Packed as the program of a setup file it
// reads its own payload, exactly as the setup program does.
//
//   payload_probe [--setup <file>] extract-all <folder>
//   payload_probe [--setup <file>] read <path in payload>
//
// Prints "result <code>" and exits with the extractor's result code.
#include "payload/PayloadExtractor.h"
#include "payload/PayloadResult.h"

#include <cstdio>
#include <string>

namespace
{
int Usage()
{
    std::fputs("usage: payload_probe [--setup <file>] extract-all <folder> | read <path>\n", stderr);
    return 64;
}

int Report(int result)
{
    std::printf("result %d\n", result);
    return result;
}
} // namespace

int wmain(int argc, wchar_t** argv)
{
    int next = 1;
    std::wstring setup;
    if (argc > next + 1 && std::wstring(argv[next]) == L"--setup")
    {
        setup = argv[next + 1];
        next += 2;
    }
    if (argc != next + 2)
        return Usage();
    const std::wstring command = argv[next];
    const std::wstring argument = argv[next + 1];

    CPayloadExtractor extractor;
    const int opened = setup.empty() ? extractor.OpenPayload(nullptr) : extractor.OpenPayloadFrom(setup, nullptr);
    std::printf("open %d\n", opened);

    if (command == L"extract-all")
    {
        extractor.SetDestination(argument);
        return Report(extractor.ExtractAll());
    }
    if (command == L"read")
    {
        std::vector<std::uint8_t> bytes;
        const int result = extractor.ReadFile(argument, L"", bytes, false);
        std::printf("size %zu\n", bytes.size());
        std::fwrite(bytes.data(), 1, bytes.size(), stdout);
        std::printf("\n");
        return Report(result);
    }
    return Usage();
}
