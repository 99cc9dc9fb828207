// Everything one run of the setup knows from its ICF files and its command
// line: general settings, the ordered package list with variants, product
// rules, autostart and teaser entries, and the values kept in the registry.
#pragma once

#include "base/Platform.h"
#include "config/ConfigurationProblem.h"
#include "config/IcfSyntax.h"
#include "config/Package.h"

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CPayloadExtractor;
class CIcfLineReader;
class CIcfReadListener;

struct GeneralSettings
{
    std::wstring configFileVersion;
    std::wstring targetFolder;
    std::wstring manufacturer;
    std::wstring silentMode;
    bool showSplash = false;
    bool rollback = true; // a failed or cancelled install removes what it installed
    std::wstring loggingString;
    Icf::LogMode logMode;
    std::vector<long> languages;
    long defaultLanguage = 0;
    TeaserShowType teaserShowType = TeaserShowType::NotSet;
    long teaserRecurringPeriod = 0;
    std::wstring font;
    std::wstring fontFile;
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF captionTextColor = RGB(245, 245, 245);
    COLORREF dimmedTextColor = RGB(0, 0, 0);
    COLORREF listTextColor = RGB(0, 0, 0);
    COLORREF listSelectedTextColor = RGB(0, 0, 0);
    COLORREF listSelectedBackgroundColor = RGB(229, 229, 229);
    COLORREF listFlyBySelectedColor = RGB(229, 229, 229);
    std::vector<CCustomAction> preActions;
    std::vector<CCustomAction> postActions;
    std::wstring helpUrl;
    std::wstring helpLinkFaq;
    std::wstring helpLinkUserGuide;
    std::wstring commonCustomOptions;
    std::wstring eulaFilePrefix;
    std::wstring eulaFileFormat; // with its leading "."
    std::wstring reinstallMode;
};

struct WebUpdateSettings
{
    std::wstring server;
    std::wstring fileName;
    long timeout = -1;
    bool configured = false;
};

struct CustomSettings
{
    std::wstring customerCareUrl;
    std::wstring startingPageUrl;
    std::wstring customerCarePhone;
};

// One option as the command line gave it, and what became of it.
struct ReadOption
{
    enum Outcome
    {
        Applied,
        Ignored, // a known option with a value it does not take
        Unknown, // an option this version does not know
    };
    std::wstring name; // upper-cased
    std::vector<std::wstring> values;
    Outcome outcome = Applied;
};

// What the command line asked for.
struct CommandLineState
{
    std::vector<ReadOption> options; // in the order given
    bool readingCutShort = false;    // an option with too many values ended the reading
    long languageOverride = -1;
    bool unpackRequested = false;
    std::wstring unpackFolder;
    bool maintenanceRequested = false;
    bool xOptionGiven = false;
    bool forceRepair = false;
    bool loggingOff = false;
    std::wstring logFile;       // /LOG="<file>": the setup's log goes there too
    bool autostartDisabled = false;
    bool passive = false;       // /PASSIVE: silent, with the progress page shown
    bool noRestart = false;     // /NORESTART: no restart offered, nothing for the next log-on
    std::wstring mergeFile;
};

class CConfiguration
{
public:
    // GetPackage's index for the package kept in the side slot.
    static constexpr size_t kSideSlot = 1000000;

    explicit CConfiguration(CPayloadExtractor& extractor);
    ~CConfiguration();

    CConfiguration(const CConfiguration&) = delete;
    CConfiguration& operator=(const CConfiguration&) = delete;

    // --- Reading, writing, merging (ICF format) ---------------------------------
    // Parses a whole file (byte-order mark included); malformed lines are
    // skipped. False when the result cannot drive a run: a Windows Installer
    // package without a product code (repair and removal name the package by
    // it). What was read stays in place either way.
    bool ReadConfiguration(const std::uint8_t* data, size_t size);
    bool ReadConfiguration(const std::vector<std::uint8_t>& bytes) { return ReadConfiguration(bytes.data(), bytes.size()); }
    // Every later reading tells `listener` (not owned; null: none) what it
    // met on each line.
    void SetReadListener(CIcfReadListener* listener) { m_readListener = listener; }
    // The first thing in the file ReadConfiguration read last that keeps it
    // from driving a run, with its line (see FindConfigurationProblem); after
    // PrepareWorkingLayout, what made it fail, with the file named.
    const ConfigurationProblem& Problem() const { return m_problem; }
    // The whole model as ICF text (LF line ends, no byte-order mark).
    std::wstring WriteConfiguration() const;
    // Only the _INTERNAL section (empty without an install source).
    std::wstring WriteInternalSettings() const;
    // Merges the add-on and external packages of a second ICF file; true when
    // the file existed and was read.
    bool MergeConfiguration(const std::wstring& path);
    // Reads the payload's configuration, merges the MERGE file and chooses
    // the product's cache folder under `folder` (given back in `folder`).
    // Nothing is written: the cache folder is made safe first.
    bool PrepareWorkingLayout(std::wstring& folder);
    // Writes from now on into `folder`, the product's cache folder, which
    // exists and only administrators may change; creates its layout.
    bool UseCacheFolder(const std::wstring& folder);
    // Writes the configuration (merged, with the internal settings of an
    // unpacked setup) into the cache folder. Apart from PrepareWorkingLayout
    // so that an installed product's cache changes only when a run that
    // installs or repairs starts.
    bool WriteCachedConfiguration();

    // --- Command line --------------------------------------------------------------
    void ReadMergeOption(const std::wstring& commandLine);
    int ApplyCommandLine(const std::wstring& commandLine);
    bool ApplyOption(const std::wstring& name, const std::vector<std::wstring>& values);
    // The silent-mode string the command line sets, as ApplyCommandLine would
    // take it; readable before any configuration is.
    static std::wstring SilentModeOnCommandLine(const std::wstring& commandLine);
    // True when the command line asks for the usage text (/? or /HELP).
    static bool HelpOnCommandLine(const std::wstring& commandLine);
    // True when the command line asks to unpack (/UNPACK, and no /X, which
    // goes first), as ApplyCommandLine would take it.
    static bool UnpackOnCommandLine(const std::wstring& commandLine);
    // True when the command line turns logging off (/LOG="OFF" last).
    static bool LoggingOffOnCommandLine(const std::wstring& commandLine);
    // /LOG="<file>": the file as given ("" without one), read before the configuration.
    static std::wstring LogFileOnCommandLine(const std::wstring& commandLine);
    // The usage text: every option with its forms, and the exit codes.
    static std::wstring CommandLineUsage();
    // An option's values with the file and folder names among them (of
    // /MERGE, /UNPACK, /PATCH) made full paths against `folder`, the one the
    // setup was started in, for a copy of the setup that runs elsewhere.
    static std::vector<std::wstring> OptionValuesFromFolder(const std::wstring& name,
                                                            const std::vector<std::wstring>& values,
                                                            const std::wstring& folder);

    // --- General settings ------------------------------------------------------------
    const GeneralSettings& General() const { return m_general; }
    const WebUpdateSettings& WebUpdate() const { return m_webUpdate; }
    const CustomSettings& Custom() const { return m_custom; }
    const CommandLineState& CommandLine() const { return m_commandLine; }

    std::wstring GetSetupFolder() const;
    std::wstring GetInstallSource() const;
    std::wstring GetSilentMode() const { return m_general.silentMode; }
    Icf::LogMode GetLogMode() const { return m_general.logMode; }
    void GetFont(std::wstring& font, std::wstring& fontFile) const;
    std::wstring GetEulaFilePrefix() const { return m_general.eulaFilePrefix; }
    std::wstring GetEulaFileFormat() const { return m_general.eulaFileFormat; }
    std::wstring GetCommonCustomOptions() const { return m_general.commonCustomOptions; }
    std::wstring GetReinstallMode() const { return m_general.reinstallMode; }
    std::wstring GetTargetFolder() const { return m_general.targetFolder; }
    std::wstring GetManufacturer() const { return m_general.manufacturer; }
    long GetDefaultLanguage() const { return m_general.defaultLanguage; }
    bool GetLanguageOverride(long& language) const;
    bool GetShowSplash() const { return m_general.showSplash; }
    bool GetRollback() const { return m_general.rollback; }
    size_t GetLanguageCount() const { return m_general.languages.size(); }
    bool NextLanguage(size_t& index, long& language) const;
    size_t GetPreActionCount() const { return m_general.preActions.size(); }
    bool GetPreAction(size_t index, CCustomAction& action) const;
    size_t GetPostActionCount() const { return m_general.postActions.size(); }
    bool GetPostAction(size_t index, CCustomAction& action) const;
    size_t GetAutostartCount() const { return m_autostarts.size(); }
    bool GetAutostart(size_t index, CAutostart& autostart) const;
    size_t GetTeaserCount() const { return m_teasers.size(); }
    COLORREF GetTextColor() const { return m_general.textColor; }
    COLORREF GetCaptionTextColor() const { return m_general.captionTextColor; }
    COLORREF GetDimmedTextColor() const { return m_general.dimmedTextColor; }
    COLORREF GetListTextColor() const { return m_general.listTextColor; }
    COLORREF GetListSelectedTextColor() const { return m_general.listSelectedTextColor; }
    COLORREF GetListSelectedBackgroundColor() const { return m_general.listSelectedBackgroundColor; }
    COLORREF GetListFlyBySelectedColor() const { return m_general.listFlyBySelectedColor; }
    bool IsAutostartDisabled() const { return m_commandLine.autostartDisabled; }
    bool IsLoggingOff() const { return m_commandLine.loggingOff; }
    const std::wstring& GetLogFile() const { return m_commandLine.logFile; }
    bool IsPassive() const { return m_commandLine.passive; }
    bool IsRestartSuppressed() const { return m_commandLine.noRestart; }
    bool IsForceRepair() const { return m_commandLine.forceRepair; }
    bool IsMaintenanceRequested() const { return m_commandLine.maintenanceRequested; }
    bool IsXOptionGiven() const { return m_commandLine.xOptionGiven; }
    bool IsWebUpdateConfigured() const { return m_webUpdate.configured; }
    bool GetUnpackRequest(std::wstring& folder) const;
    bool GetMergeFile(std::wstring& path) const;
    bool HasMergeFile() const;
    bool IsWorkingInPlace() const;

    // --- Packages ------------------------------------------------------------------------
    size_t GetPackageCount() const { return m_packages.size(); }
    bool GetPackage(size_t index, CPackage*& package) const;
    size_t GetMainPackageIndex() const;
    size_t CountAddOnPackages() const { return CountKind(PackageKind::AddOn); }
    size_t CountExternalPackages() const { return CountKind(PackageKind::External); }
    size_t CountMainAndStandardPackages() const;
    std::vector<size_t> ListAddOnPackages() const { return ListKind(PackageKind::AddOn); }
    std::vector<size_t> ListExternalPackages() const { return ListKind(PackageKind::External); }
    bool FindPackage(const std::wstring& nameOrProductCode, CPackage*& package) const;
    bool FindPackageByIdentity(const std::wstring& productCode, const std::wstring& upgradeCode,
                               const std::wstring& directory, CPackage*& package) const;
    void ExcludePackage(const std::wstring& nameOrProductCode);
    bool RemovePackageAt(size_t index, bool keep);
    void RemovePackage(CPackage* package, bool keep);
    void SnapshotPackages();
    void RestorePackages();
    void DiscardSnapshot();

    const std::vector<std::unique_ptr<CProductRule>>& BlockingRules() const { return m_blockingRules; }
    const std::vector<std::unique_ptr<CProductRule>>& RequiredRules() const { return m_requiredRules; }

    // --- Registry -----------------------------------------------------------------------
    bool WriteLanguage(const std::wstring& productCode, DWORD language) const;
    long ReadLanguage(const std::wstring& productCode) const;
    bool DeleteLanguage(const std::wstring& productCode) const;
    bool WriteBackwardsCompatibleVersion(const std::wstring& productCode, const std::wstring& version) const;
    bool ReadBackwardsCompatibleVersion(const std::wstring& productCode, std::wstring& version) const;
    bool DeleteBackwardsCompatibleVersion(const std::wstring& productCode) const;
    bool WriteTargetFolder(const std::wstring& productCode, const std::wstring& folder) const;
    bool ReadTargetFolder(const std::wstring& productCode, std::wstring& folder) const;
    bool DeleteProductKey(const std::wstring& productCode) const;
    static void RefreshPath();
    static bool RegisterRunOnce(const std::wstring& programPath, const std::wstring& arguments);

private:
    // Reading.
    void ReadSections(CIcfLineReader& reader);
    void ReadGeneral(CIcfLineReader& reader);
    void ReadPackage(CIcfLineReader& reader, long number);
    void ReadVariant(CIcfLineReader& reader, long packageNumber, long variantNumber);
    void ReadRule(CIcfLineReader& reader, bool blocking);
    void ReadAutostart(CIcfLineReader& reader);
    void ReadTeaser(CIcfLineReader& reader);
    void ReadWebUpdate(CIcfLineReader& reader);
    void ReadInternal(CIcfLineReader& reader);
    void ReadCustom(CIcfLineReader& reader);
    void FinishReading();
    // Only program packages (kind External) may lack a product code.
    bool EveryInstallerPackageHasProductCode() const;
    ConfigurationFacts FactsOfReading(const std::uint8_t* data, size_t size) const;

    // Merging.
    void TakePackageFrom(CConfiguration& other, CPackage* package);

    // Package store: every package this configuration owns. The list, the
    // side slot and the snapshot point into it.
    CPackage* AddPackage(std::unique_ptr<CPackage> package);
    void DestroyPackage(CPackage* package);
    bool IsListed(const CPackage* package) const;
    size_t CountKind(PackageKind kind) const;
    std::vector<size_t> ListKind(PackageKind kind) const;
    std::wstring ProductKeyPath(const std::wstring& productCode) const;

    CPayloadExtractor& m_extractor;
    mutable std::wstring m_setupFolder;

    GeneralSettings m_general;
    // MAINPACKAGE's number until its section has been read.
    std::optional<long> m_mainPackageNumber;
    // The last MAINPACKAGE line as written, for the problem it may make.
    size_t m_mainPackageLine = 0;
    std::wstring m_mainPackageValue;
    bool m_anySection = false;
    ConfigurationProblem m_problem;
    std::vector<long> m_addOnNumbers;
    std::vector<long> m_externalNumbers;

    std::list<std::unique_ptr<CPackage>> m_packageStore;
    std::vector<CPackage*> m_packages;
    CPackage* m_sideSlot = nullptr;
    std::vector<CPackage*> m_snapshot;

    std::vector<std::unique_ptr<CProductRule>> m_blockingRules;
    std::vector<std::unique_ptr<CProductRule>> m_requiredRules;
    std::vector<CAutostart> m_autostarts;
    std::vector<CTeaser> m_teasers;
    WebUpdateSettings m_webUpdate;
    CustomSettings m_custom;
    CommandLineState m_commandLine;

    // While merging: packages of a merge file keep their declared kinds.
    bool m_promoteFirstPackage = true;
    bool m_layoutMerged = false; // the MERGE file was merged into the working layout
    CIcfReadListener* m_readListener = nullptr;
};
