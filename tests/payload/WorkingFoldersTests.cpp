/*
 * Tests the setup's working folders: string builders for a cache's package subfolders, the cache
 * root under the common data folder, refusal of product codes that are not one folder name, a
 * copier that fills a cache from unpacked media in the background and reports by window message, a
 * temporary-folder check that rewrites and then restores the user's TMP registry value, and the
 * console texts of the unpack mode. The copy test opens its extractor before copying, since
 * StartCacheCopy's answer depends on whether the extractor holds a payload archive.
 */
#include "payload/WorkingFolders.h"

#include "base/AppMessages.h"
#include "base/RegistryKey.h"
#include "payload/PayloadExtractor.h"
#include "payload/PayloadResult.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

using namespace TestFiles;

// A root with or without a trailing backslash, and a package name with one, all give single
// separators; an empty root leaves a relative path starting at Packages.
TEST(WorkingFolders, PathBuilders)
{
    EXPECT_EQ(WorkingFolders::PackagePath(L"C:\\Cache", L"Main"), L"C:\\Cache\\Packages\\Main\\");
    EXPECT_EQ(WorkingFolders::PackageSetupPath(L"C:\\Cache\\", L"Main"), L"C:\\Cache\\Packages\\Main\\Setup\\");
    EXPECT_EQ(WorkingFolders::PackageGraphicPath(L"C:\\Cache\\", L"Main\\"), L"C:\\Cache\\Packages\\Main\\Graphic\\");
    EXPECT_EQ(WorkingFolders::PackageLanguagePath(L"", L"Main"), L"Packages\\Main\\Language\\");
    EXPECT_EQ(WorkingFolders::PackageCustomActionsPath(L"D:\\", L"Main"), L"D:\\Packages\\Main\\CustomActions\\");
    const std::wstring root = WorkingFolders::CacheRoot();
    EXPECT_GE(root.size(), 15u);
    EXPECT_EQ(root.substr(root.size() - 15), L"\\Installations\\");
    // CacheRoot only builds the string; the streamed text is printed only if the comparison fails.
    EXPECT_EQ(root, WorkingFolders::CommonDataFolder() + L"Installations\\") << "named, not created";

    // A product code that is not one folder name never reaches the file system.
    for (const wchar_t* code : {L"", L"..", L"{A}\\{B}", L"{A}/..", L"C:{A}"})
    {
        // SecureCacheFolder fills the out path even when it refuses, so a caller can report which
        // folder was rejected; the empty code, a parent step, separators of either kind and a
        // drive prefix all fail.
        std::wstring refused;
        EXPECT_EQ(WorkingFolders::SecureCacheFolder(code, refused), ProtectedFolder::Result::Failed)
            << testing::PrintToString(std::wstring(code));
        EXPECT_EQ(refused, root + code);
    }
}

// The media folder holds a Setup.exe with no archive and an Installer tree; the Tools package
// exists only under the install source, and the cache already holds its own Configuration.icf, to
// show that an existing file is not overwritten.
TEST(WorkingFolders, AnUnpackedSetupIsCopiedIntoTheCacheInTheBackground)
{
    CTempFolder place;
    const std::wstring media = place / L"media\\";
    WriteBytes(media + L"Setup.exe", "MZ no payload");
    WriteBytes(media + L"Installer\\Configuration.icf", "configuration");
    WriteBytes(media + L"Installer\\Graphic\\Skin.icf", "skin");
    WriteBytes(media + L"Installer\\Language\\Installer_eng.txt", "texts");
    WriteBytes(media + L"Installer\\Eula\\Licence_eng.rtf", "licence");
    WriteBytes(media + L"Installer\\CommonCustomActions\\Pre.exe", "program");
    WriteBytes(place / L"source\\Packages\\Tools\\Language\\Tools_2057.txt", "tool texts");
    WriteBytes(place / L"source\\Packages\\Tools\\Graphic\\tools.png", "tool image");
    const std::wstring cache = place / L"cache\\";
    WriteBytes(cache + L"Installer\\Configuration.icf", "the cache's own");

    CPayloadExtractor extractor;
    ASSERT_EQ(extractor.OpenPayloadFrom(media + L"Setup.exe", nullptr), PayloadResult::NoPayload);
    extractor.SetInstallSource(place / L"source");
    CMessageSink sink;
    {
        CCacheCopier copier;
        // An empty cache folder is rejected at once, before any copy starts or any message is
        // sent.
        EXPECT_EQ(copier.StartCacheCopy(sink.Handle(), L"", L"", extractor), CCacheCopier::NoCacheFolder);
        // An empty package name asks for the installer files; completion arrives as
        // InstallerCopyDone or InstallerCopyFailed on the sink's window.
        ASSERT_EQ(copier.StartCacheCopy(sink.Handle(), cache, L"", extractor), CCacheCopier::Started);
        UINT message = 0;
        WPARAM wParam = 0;
        // WaitFor takes the two messages that can end this copy and a 10000 limit, and hands back
        // which one came along with its WPARAM.
        ASSERT_TRUE(sink.WaitFor(AppMessage::InstallerCopyDone, AppMessage::InstallerCopyFailed, 10000, message, wParam));
        EXPECT_EQ(message, AppMessage::InstallerCopyDone);
        // A package found only in the install source is copied from there.
        ASSERT_EQ(copier.StartCacheCopy(sink.Handle(), cache, L"Tools", extractor), CCacheCopier::Started);
        ASSERT_TRUE(sink.WaitFor(AppMessage::PackageCopyDone, AppMessage::PackageCopyFailed, 10000, message, wParam));
        EXPECT_EQ(message, AppMessage::PackageCopyDone);
        // A package absent from both media and source still starts; the failure only shows as
        // PackageCopyFailed.
        ASSERT_EQ(copier.StartCacheCopy(sink.Handle(), cache, L"Missing", extractor), CCacheCopier::Started);
        ASSERT_TRUE(sink.WaitFor(AppMessage::PackageCopyDone, AppMessage::PackageCopyFailed, 10000, message, wParam));
        EXPECT_EQ(message, AppMessage::PackageCopyFailed);
    }
    // These reads run after the copier's scope has closed, once all three copies have reported.
    EXPECT_EQ(ReadBytes(cache + L"Installer\\Graphic\\Skin.icf"), "skin");
    EXPECT_EQ(ReadBytes(cache + L"Installer\\CommonCustomActions\\Pre.exe"), "program");
    EXPECT_EQ(ReadBytes(cache + L"Installer\\Configuration.icf"), "the cache's own") << "an existing copy stays";
    EXPECT_EQ(ReadBytes(cache + L"Packages\\Tools\\Graphic\\tools.png"), "tool image");

    // With the payload archive there is nothing to copy.
    WriteSetupFile(place / L"packed\\Setup.exe", {{"a.txt", "x"}});
    CPayloadExtractor packed;
    ASSERT_EQ(packed.OpenPayloadFrom(place / L"packed\\Setup.exe", nullptr), PayloadResult::Success);
    CCacheCopier copier;
    // An open payload archive makes StartCacheCopy decline with ArchiveOpen instead of starting a
    // copy.
    EXPECT_EQ(copier.StartCacheCopy(sink.Handle(), cache, L"", packed), CCacheCopier::ArchiveOpen);
}

// Plants a known TMP value in the user's Environment key so the test can see it replaced and put
// back; the process TMP is saved first for the cleanup at the end.
TEST(WorkingFolders, AMissingTemporaryFolderIsReplacedAndTheUsersSettingPutBack)
{
    wchar_t original[MAX_PATH] = {};
    ::GetEnvironmentVariableW(L"TMP", original, MAX_PATH);
    CRegistryKey environment;
    ASSERT_TRUE(environment.Create(HKEY_CURRENT_USER, L"Environment", KEY_ALL_ACCESS));
    const std::wstring userValue = L"C:\\users-own-temp";
    ::RegSetValueExW(environment.Get(), L"TMP", 0, REG_SZ, reinterpret_cast<const BYTE*>(userValue.c_str()),
                     static_cast<DWORD>((userValue.size() + 1) * sizeof(wchar_t)));

    CTempFolderSetting setting;
    // With a working temporary folder nothing needs replacing; RestoreTempSetting follows each
    // EnsureTempFolder.
    EXPECT_TRUE(setting.EnsureTempFolder()) << "the usual temporary folder works";
    setting.RestoreTempSetting();

    ::SetEnvironmentVariableW(L"TMP", L"Z:\\no\\such\\folder");
    ::SetEnvironmentVariableW(L"TEMP", L"Z:\\no\\such\\folder");
    // TMP and TEMP both point at a folder that does not exist, so EnsureTempFolder has to replace
    // the setting to succeed.
    EXPECT_TRUE(setting.EnsureTempFolder());
    wchar_t value[512] = {};
    // The zeroed buffer holds 512 wide characters, 1024 bytes; asking for at most 1022 keeps the
    // last character zero, since RegQueryValueExW need not add a terminator.
    DWORD bytes = sizeof value - sizeof(wchar_t);
    ASSERT_EQ(::RegQueryValueExW(environment.Get(), L"TMP", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &bytes),
              ERROR_SUCCESS);
    // The replacement is stored unexpanded, still holding its %USERPROFILE% reference.
    EXPECT_EQ(std::wstring(value), L"%USERPROFILE%\\Local Settings\\Temp");
    setting.RestoreTempSetting();
    bytes = sizeof value - sizeof(wchar_t);
    ASSERT_EQ(::RegQueryValueExW(environment.Get(), L"TMP", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &bytes),
              ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(value), userValue) << "the user's value is back";
    ::RegDeleteValueW(environment.Get(), L"TMP");
    ::SetEnvironmentVariableW(L"TMP", original);
    ::SetEnvironmentVariableW(L"TEMP", original);
}

// The second argument says whether the message ends by asking for a key; Success gives an empty
// text either way.
TEST(UnpackMode, MessagesByResult)
{
    EXPECT_EQ(UnpackResultMessage(PayloadResult::Success, true), L"");
    EXPECT_EQ(UnpackResultMessage(PayloadResult::NoArchive, true),
              L"Unpacking failed. Nothing to unpack. Press any key to continue...");
    EXPECT_EQ(UnpackResultMessage(PayloadResult::WriteFailed, true),
              L"Unpacking failed. Writing file failed. Press any key to continue...");
    EXPECT_EQ(UnpackResultMessage(PayloadResult::PathNotFound, true),
              L"Unpacking failed. Path not found. Press any key to continue...");
    EXPECT_EQ(UnpackResultMessage(PayloadResult::OtherFailure, true),
              L"Unpacking failed. Unknown error. Press any key to continue...");
    EXPECT_EQ(UnpackResultMessage(PayloadResult::TooLarge, false),
              L"Unpacking failed. A block of the payload is too large to unpack.");
    // In the caller's console nothing waits, so nothing asks for a key.
    EXPECT_EQ(UnpackResultMessage(PayloadResult::PathNotFound, false), L"Unpacking failed. Path not found.");
    EXPECT_EQ(UnpackResultMessage(PayloadResult::Success, false), L"");
}

TEST(UnpackMode, ProgressInPercentAndMegabytes)
{
    // Zero of zero bytes shows as complete, 100 %.
    EXPECT_EQ(UnpackProgressText(0, 0), L"Unpacking: 100 % (0.0 of 0.0 MB)");
    // 13107200 bytes are 12.5 MiB and 28416000 are about 27.1; their ratio, 0.461, shows as 46 %.
    EXPECT_EQ(UnpackProgressText(13107200, 28416000), L"Unpacking: 46 % (12.5 of 27.1 MB)");
    // 5 << 30 is 5 GiB, more than 32 bits can hold, shown as 5120.0 MB.
    EXPECT_EQ(UnpackProgressText(5ull << 30, 5ull << 30), L"Unpacking: 100 % (5120.0 of 5120.0 MB)")
        << "sizes beyond 4 GiB";
}
