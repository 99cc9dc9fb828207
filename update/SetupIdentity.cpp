/*
 * Reads a setup file's version and upgrade code: it opens the file's payload archive, finds the
 * configuration entry by its path suffix and reads it, provided it is no larger than 4 MiB (4 <<
 * 20 = 4,194,304 bytes), then parses it with an ordinary configuration reader. The result comes
 * from the main package, which must exist and have a version.
 */
#include "update/SetupIdentity.h"

#include "base/Platform.h"
#include "base/UniqueHandle.h"
#include "config/Configuration.h"
#include "config/Package.h"
#include "payload/PayloadExtractor.h"
#include "payload/PayloadLocator.h"
#include "payload/SevenZipArchive.h"

#include <vector>

namespace
{
const wchar_t kConfigurationEntry[] = L"Installer\\Configuration.icf";
// A configuration is a few kilobytes; anything near this is not one.
constexpr std::uint64_t kConfigurationLimit = 4u << 20;
} // namespace

bool ReadSetupIdentity(const std::wstring& path, SetupIdentity& identity)
{
    CUniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    const std::unique_ptr<CSevenZipArchive> archive = OpenPayloadArchive(std::move(file));
    if (!archive)
        return false;
    const int index = archive->FindBySuffix(kConfigurationEntry);
    // A negative index means the entry is missing; the size is checked before any bytes are read.
    if (index < 0 || archive->Entries()[static_cast<size_t>(index)].size > kConfigurationLimit)
        return false;
    std::vector<std::uint8_t> bytes;
    if (archive->ReadEntry(static_cast<std::uint32_t>(index), bytes) != CSevenZipArchive::ReadResult::Done)
        return false;

    // The reader of this setup's own configuration, without its payload.
    CPayloadExtractor unused;
    CConfiguration configuration(unused);
    configuration.ReadConfiguration(bytes);
    CPackage* main = nullptr;
    // A missing main package or an empty version fails the read; an empty upgrade code is still
    // copied.
    if (!configuration.GetPackage(configuration.GetMainPackageIndex(), main) || !main || main->version.empty())
        return false;
    identity.version = main->version;
    identity.upgradeCode = main->upgradeCode;
    return true;
}
