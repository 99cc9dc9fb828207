// The records of the configuration: packages with their variants, product
// rules, autostart and teaser entries.
#pragma once

#include "base/Platform.h"
#include "base/UniqueHandle.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

enum class PackageKind
{
    Main = 1,     // named by MAINPACKAGE
    AddOn = 2,    // named in ADDONPACKAGES
    Standard = 3, // named in no list
    External = 4, // named in THIRDPARTYPACKAGES
};

enum class PackageType
{
    None = 0,
    Msi = 1,
    Exe = 2,
};

enum class UninstallMode
{
    No = 0,
    IfSameVersion = 1,
    Always = 2,
};

enum class TargetSystem
{
    Any = 0,
    Bits32 = 1,
    Bits64 = 2,
};

enum class TeaserShowType
{
    NotSet = 0,
    Once = 1,
    Recurring = 2,
};

// A BLOCKING PRODUCT or REQUIRED PRODUCT section.
struct CProductRule
{
    std::wstring upgradeCode;
    std::wstring versionMin;
    std::wstring versionMax;
    // Only while reading: the package numbers named by AFFECTEDPKGS (empty:
    // every package whose section follows).
    std::vector<long> affectedNumbers;
};

struct CAutostart
{
    std::wstring componentGuid;
    std::wstring productGuid;
    std::wstring commandLine;
    bool includeInReboot = false;
};

struct CTeaser
{
    long graphicId = 0;
    long graphicIdRtl = 0;
    long textId = 0;
    std::wstring font;
    COLORREF fontColor = RGB(0, 0, 0);
};

struct CVariant
{
    long number = 0;
    std::vector<long> selectingLanguages;
    unsigned selectingOss = 0; // bit set of Icf::TargetOs
    std::wstring name;
    PackageType type = PackageType::None;
    std::wstring directory;
    std::optional<long> requiredDiskSpace;
    std::optional<std::int64_t> exeTimeoutMs;
    std::optional<bool> transformsRequired;
    std::wstring waitForWindow;
};

// A program run before or after the installation or a package: the command
// as written, and a second text that is empty when read from a file.
struct CCustomAction
{
    std::wstring command;
    std::wstring second;
};

class CPackage
{
public:
    explicit CPackage(long sectionNumber);

    CPackage(const CPackage&) = delete;
    CPackage& operator=(const CPackage&) = delete;

    long number;
    std::size_t sectionLine = 0; // of its [PKG<n>] line in the file it was read from
    PackageKind kind = PackageKind::Standard;

    std::wstring packageName;
    PackageType type = PackageType::None;
    std::wstring directory;
    std::wstring version;
    std::wstring backwardCompatibleToVersion;
    std::wstring upgradeCode;
    std::wstring productCode;
    std::wstring langFilePrefix;
    std::wstring iconFile;
    std::vector<long> languages;
    UninstallMode uninstallMode = UninstallMode::Always;
    long requiredDiskSpace = 0;
    std::vector<CCustomAction> preActions;
    std::vector<CCustomAction> postActions;
    TargetSystem targetSystem = TargetSystem::Any;
    unsigned targetOss = 0; // bit set of Icf::TargetOs; 0: no restriction
    std::wstring customOptions;
    bool transformsRequired = false;
    bool repair = true;
    bool failedInstallationIgnored = false;
    bool requireReboot = false;
    std::int64_t exeTimeoutMs = 600 * 1000;
    std::wstring waitForWindow;

    // Rules of the configuration that apply to this package (not owned).
    std::vector<CProductRule*> blockingRules;
    std::vector<CProductRule*> requiredRules;
    std::vector<std::unique_ptr<CVariant>> variants;
    std::vector<std::wstring> patches; // each at most 260 characters

    // Run-time state, set by detection and the installation run.
    bool selected = true;
    int installedState = 0;
    int action = 0;
};
