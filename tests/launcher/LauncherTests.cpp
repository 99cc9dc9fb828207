/*
 * Tests the launcher's pieces: the INI reader's grammar and its encodings, version parsing and
 * comparison, and RunLauncher's decisions. RunLauncher reaches the machine only through
 * ILauncherSystem, so CFakeSystem stands in for it, with fields for the machine's state that each
 * case arranges and fields recording what the launcher did. The shown cases fix the order: a
 * running product window is activated before anything else, a running setup stops the launcher
 * before settings are read, and the setup mutex is released before the setup is started and again
 * by the end.
 */
#include "launcher/LauncherPlatform.h"

#include "launcher/IniFile.h"
#include "launcher/IniText.h"
#include "launcher/LaunchDecision.h"
#include "launcher/Versions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <stdexcept>

TEST(LauncherSettings, Grammar)
{
    // Section and key names match regardless of case, and blanks around names and values are
    // trimmed. Within a section the first value of a key wins, a malformed header leaves later
    // keys in the previous section, a key before any section is never found, ';' starts a comment
    // while '#' does not, and a repeated section adds only the keys it newly brings.
    const CIniFile ini = CIniFile::FromText(
        "orphan=never found\n"
        "; a comment\n"
        "[ InStAlLeR ]\r\n"
        "installerexe \t=\t Setup.exe \t\r\n"
        "  command = /a=\"1\" b=2\n"
        "=no key\n"
        "no equals sign\n"
        "#hash=is a key\n"
        "empty=\n"
        "twice=first\n"
        "twice=second\n"
        "[broken header\n"
        "afterBroken=still installer\n"
        "[installer]\n"
        "twice=third\n"
        "onlySecond=second section\n"
        "\xEF\xBB\xBF[bom]\n");
    struct Case
    {
        const char* section;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"installer", "installerEXE", "Setup.exe"},
        {"INSTALLER", "command", "/a=\"1\" b=2"},
        {"installer", "#hash", "is a key"},
        {"installer", "empty", ""},
        {"installer", "twice", "first"},
        {"installer", "afterBroken", "still installer"},
        {"installer", "onlySecond", "second section"},
        {"installer", "orphan", ""},
        {"installer", "no equals sign", ""},
        {"other", "installerEXE", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ini.GetValue(c.section, c.key), c.value) << c.section << "/" << c.key;
    // Text given directly counts as loaded.
    EXPECT_TRUE(ini.IsLoaded());

    // The UTF-8 byte-order mark is no part of the first line.
    const CIniFile bom = CIniFile::FromText("\xEF\xBB\xBF[installer]\nkey=value\n");
    EXPECT_EQ(bom.GetValue("installer", "key"), "value");
    // The mark is stripped even when the first line is a comment.
    const CIniFile commentFirst = CIniFile::FromText("\xEF\xBB\xBF; comment\n[installer]\nkey=value\n");
    EXPECT_EQ(commentFirst.GetValue("installer", "key"), "value");

    // Building from a path throws when the file cannot be opened.
    EXPECT_THROW(CIniFile("Z:\\no\\such\\autorun.inf"), std::runtime_error);
    EXPECT_EQ(Utf8ToWide("Gr\xC3\xBC\xC3\x9F" "e"), L"Grüße");
    EXPECT_EQ(WideToUtf8(L"Grüße"), "Gr\xC3\xBC\xC3\x9F" "e");
}

TEST(LauncherSettings, Encodings)
{
    using Bytes = std::string;
    struct Case
    {
        const char* name;
        Bytes bytes;
        Bytes utf8;
    };
    // Text is detected as UTF-8, 8-bit or UTF-16 LE or BE, and UTF-16 even without a mark. Ctrl-Z
    // ends only 8-bit text, bytes that are not valid UTF-8 are kept unchanged, an unpaired
    // surrogate becomes the replacement character, and a trailing odd byte of UTF-16 is dropped.
    const Case cases[] = {
        {"empty", Bytes(), Bytes()},
        {"ASCII", Bytes("[a]\r\nk=v"), Bytes("[a]\r\nk=v")},
        {"UTF-8 without mark", Bytes("k=Gr\xC3\xBC\xC3\x9F" "e"), Bytes("k=Gr\xC3\xBC\xC3\x9F" "e")},
        {"UTF-8 with mark", Bytes("\xEF\xBB\xBF[a]"), Bytes("[a]")},
        {"8-bit text that is not UTF-8 stays as it is", Bytes("k=\xE4\xFF"), Bytes("k=\xE4\xFF")},
        {"8-bit text ends at Ctrl-Z", Bytes("k=v\r\n\x1A" "junk"), Bytes("k=v\r\n")},
        {"a NUL inside 8-bit text stays", Bytes("[a]\nk=\0v", 8), Bytes("[a]\nk=\0v", 8)},
        {"UTF-16 LE with mark", Bytes("\xFF\xFE[\0a\0]\0\r\0\n\0\xFC\0", 14), Bytes("[a]\r\n\xC3\xBC")},
        {"UTF-16 LE without mark", Bytes("[\0a\0]\0", 6), Bytes("[a]")},
        {"UTF-16 BE with mark", Bytes("\xFE\xFF\0[\0a\x20\xAC", 8), Bytes("[a\xE2\x82\xAC")},
        {"UTF-16 surrogate pair", Bytes("\xFF\xFE\x3D\xD8\x00\xDE", 6), Bytes("\xF0\x9F\x98\x80")},
        {"UTF-16 unpaired surrogate", Bytes("\xFF\xFE\x3D\xD8k\0", 6), Bytes("\xEF\xBF\xBDk")},
        {"UTF-16 odd byte count", Bytes("\xFF\xFEk\0=", 5), Bytes("k")},
        {"UTF-16 Ctrl-Z is a character", Bytes("\xFF\xFE\x1A\x01k\0", 6), Bytes("\xC4\x9Ak")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IniTextAsUtf8(c.bytes), c.utf8) << c.name;

    // The same settings from a file in each encoding.
    const Bytes utf8 = "; autorun\r\n[installer]\r\nproduct=Varda \xC3\x84\xE2\x82\xAC\r\n";
    Bytes le("\xFF\xFE");
    // UTF-16 LE by hand: after the mark, each character's low byte and then its high byte.
    for (wchar_t c : std::wstring(L"; autorun\r\n[installer]\r\nproduct=Varda \u00C4\u20AC\r\n"))
    {
        le += static_cast<char>(c & 0xFF);
        le += static_cast<char>(c >> 8);
    }
    const wchar_t* folder = _wgetenv(L"TEMP");
    ASSERT_NE(folder, nullptr);
    const std::wstring path = std::wstring(folder) + L"\\launcher-encodings.inf";
    for (const Bytes& bytes : {utf8, Bytes("\xEF\xBB\xBF") + utf8, le})
    {
        FILE* file = _wfopen(path.c_str(), L"wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        // The reader takes a UTF-8 path, hence the conversion.
        const CIniFile ini(WideToUtf8(path));
        EXPECT_EQ(Utf8ToWide(ini.GetValue("installer", "product")), L"Varda \u00C4\u20AC");
    }
    _wremove(path.c_str());
}

TEST(LauncherVersions, ParseAndCompare)
{
    // The first three parts go to major, minor and build; the rest is read as one number and stops
    // at the next dot.
    const VersionNumber v = ParseVersion(L"2.1.14.4.5");
    EXPECT_EQ(v.major, 2);
    EXPECT_EQ(v.minor, 1);
    EXPECT_EQ(v.build, 14);
    EXPECT_EQ(v.revision, 4) << "all after the third dot, read as a number";
    const VersionNumber empty = ParseVersion(L"");
    EXPECT_EQ(empty.major, -1);
    // An empty string gives major -1, while a part that is not a number reads as 0.
    EXPECT_EQ(ParseVersion(L"x.7").major, 0);
    struct Case
    {
        const wchar_t* a;
        const wchar_t* b;
        int result;
    };
    // Comparison is by number, so 10.0 beats 9.99; a version with fewer parts is lower even
    // against a trailing 0, and -2 means one side is empty or negative.
    const Case cases[] = {
        {L"2.1.14", L"2.1.15", -1}, {L"2.1.15", L"2.1.15", 0},  {L"3.0", L"2.9.9", 1},
        {L"1.2.3", L"1.2.3.0", -1}, {L"", L"1.0", -2},          {L"1.0", L"", -2},
        {L"-1.0", L"1.0", -2},      {L"10.0", L"9.99", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompareVersions(c.a, c.b), c.result) << testing::PrintToString(std::wstring(c.a)) << " "
                                                        << testing::PrintToString(std::wstring(c.b));
}

namespace
{
// Settings that agree with the fake machine's installed versions, so RunLauncher starts the
// product with launchParameters.
const char kGood[] =
    "[installer]\n"
    "productGUID={11111111-1111-1111-1111-111111111111}\n"
    "componentGUID={22222222-2222-2222-2222-222222222222}\n"
    "installerEXE=Setup\\Setup.exe\n"
    "productVersion=2.1.15\n"
    "productUpgradeCode={33333333-3333-3333-3333-333333333333}\n"
    "productClassName=OrbilinkMain\n"
    "launchParameters=/welcome\n"
    "driverUpgradeCode={44444444-4444-4444-4444-444444444444}\n"
    "driverVersion=1.4.0\n"
    "updateCommand=/X\n"
    "tesselUpgradeCode={55555555-5555-5555-5555-555555555555}\n"
    "tesselVersion=3.0\n";

void Replace(std::string& text, const std::string& from, const std::string& to)
{
    // The text must contain from; each case edits one line of kGood.
    text.replace(text.find(from), from.size(), to);
}

class CFakeSystem : public ILauncherSystem
{
public:
    std::wstring ProductWindowClass() override { return L"Orbilink"; }
    bool IsWindowClassPresent(const std::wstring& className) override { return windows.count(className) > 0; }
    void ActivateProductWindow(const std::wstring& className) override { activated = className; }
    // Answering that no setup runs counts as taking the mutex, which lets tests check that it is
    // released.
    bool IsInstallerRunning() override
    {
        askedForMutex = true;
        if (setupRunning)
            return true;
        holdingMutex = true;
        return false;
    }
    void ReleaseInstallerMutex() override { holdingMutex = false; }
    // Like the real reader, a missing file throws rather than returning null.
    std::unique_ptr<CIniFile> ReadSettings() override
    {
        settingsRead = true;
        if (!settingsExist)
            throw std::runtime_error("Unable to open ini file.");
        return std::make_unique<CIniFile>(CIniFile::FromText(settings));
    }
    bool HasRelatedProduct(const std::wstring& upgradeCode) override { return installed.count(upgradeCode) > 0; }
    std::wstring GetRelatedProduct(const std::wstring& upgradeCode, std::wstring& productCode) override
    {
        const auto it = installed.find(upgradeCode);
        // The product code is a placeholder; the returned version is what the settings are
        // compared with.
        productCode = it == installed.end() ? L"" : L"{PRODUCT}";
        return it == installed.end() ? L"" : it->second;
    }
    int GetComponentPath(const std::wstring&, const std::wstring&, std::wstring& path) override
    {
        path = L"C:\\Program Files\\Varda\\Orbilink\\Orbilink.exe";
        return componentState;
    }
    void StartProgram(const std::wstring& path, const std::wstring& parameters) override
    {
        started = path;
        startParameters = parameters;
        // Records whether the mutex was still held at the moment a program was started.
        mutexHeldAtStart = holdingMutex;
    }
    // Keeps the path up to and including its last backslash.
    void EnterProgramFolder(const std::wstring& path) override { folder = path.substr(0, path.find_last_of(L'\\') + 1); }
    void ShowMessage(const std::wstring& text) override { message = text; }
    void DebugOutput(const std::wstring&) override {}

    // The machine.
    std::map<std::wstring, bool> windows;
    bool setupRunning = false;
    bool settingsExist = true;
    std::string settings = kGood;
    std::map<std::wstring, std::wstring> installed = {
        {L"{33333333-3333-3333-3333-333333333333}", L"2.1.15"},
        {L"{44444444-4444-4444-4444-444444444444}", L"1.4.0"},
        {L"{55555555-5555-5555-5555-555555555555}", L"3.0"},
    };
    // The component state GetComponentPath reports; the advertised case changes it.
    int componentState = 3;
    // What happened.
    std::wstring activated, started, startParameters, folder, message;
    bool askedForMutex = false, holdingMutex = false, mutexHeldAtStart = false, settingsRead = false;
};
} // namespace

TEST(LaunchDecision, TheRunningProductIsAskedToShowItself)
{
    CFakeSystem system;
    system.windows[L"Orbilink"] = true;
    EXPECT_EQ(RunLauncher(system), 0);
    EXPECT_EQ(system.activated, L"Orbilink");
    EXPECT_FALSE(system.settingsRead);
    // The window check comes first: neither settings nor mutex are touched.
    EXPECT_FALSE(system.askedForMutex);
}

TEST(LaunchDecision, ARunningSetupIsLeftAlone)
{
    CFakeSystem system;
    system.setupRunning = true;
    RunLauncher(system);
    EXPECT_FALSE(system.settingsRead);
    // A running setup stops the launcher quietly, with nothing started and no message shown.
    EXPECT_TRUE(system.started.empty());
    EXPECT_TRUE(system.message.empty());
}

TEST(LaunchDecision, Outcomes)
{
    struct Case
    {
        const char* name;
        void (*arrange)(CFakeSystem&);
        const wchar_t* started;
        const wchar_t* parameters;
        const wchar_t* message;
    };
    // The setup is started for a missing, older or versionless product, with updateCommand added
    // only when the driver or the companion is missing or old. The configured productClassName
    // window stops the launcher silently, and bad settings or an advertised component end it with
    // a message.
    const Case cases[] = {
        {"everything current", [](CFakeSystem&) {}, L"C:\\Program Files\\Varda\\Orbilink\\Orbilink.exe", L"/welcome", L""},
        {"product running under its configured class", [](CFakeSystem& s) { s.windows[L"OrbilinkMain"] = true; }, L"", L"", L""},
        {"no settings", [](CFakeSystem& s) { s.settingsExist = false; }, L"", L"", LauncherMessage::CannotLoadSettings},
        {"short component code",
         [](CFakeSystem& s) { Replace(s.settings, "{22222222-", "{2222222-"); }, // 37 characters
         L"", L"", LauncherMessage::InvalidGuidLength},
        {"no setup path",
         [](CFakeSystem& s) { Replace(s.settings, "installerEXE=Setup\\Setup.exe", "installerEXE="); },
         L"", L"", LauncherMessage::NoInstallerPath},
        {"product not installed", [](CFakeSystem& s) { s.installed.erase(L"{33333333-3333-3333-3333-333333333333}"); },
         L"Setup\\Setup.exe", L"", L""},
        {"product older", [](CFakeSystem& s) { s.installed[L"{33333333-3333-3333-3333-333333333333}"] = L"2.1.14"; },
         L"Setup\\Setup.exe", L"", L""},
        {"driver older", [](CFakeSystem& s) { s.installed[L"{44444444-4444-4444-4444-444444444444}"] = L"1.3.9"; },
         L"Setup\\Setup.exe", L"/X", L""},
        {"companion missing", [](CFakeSystem& s) { s.installed.erase(L"{55555555-5555-5555-5555-555555555555}"); },
         L"Setup\\Setup.exe", L"/X", L""},
        {"product version empty",
         [](CFakeSystem& s) { Replace(s.settings, "productVersion=2.1.15", "productVersion="); },
         L"Setup\\Setup.exe", L"", L""},
        {"component advertised", [](CFakeSystem& s) { s.componentState = 1; }, L"", L"", LauncherMessage::ProductNotFound},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CFakeSystem system;
        c.arrange(system);
        EXPECT_EQ(RunLauncher(system), 0);
        EXPECT_EQ(system.started, c.started);
        EXPECT_EQ(system.startParameters, c.parameters);
        EXPECT_EQ(system.message, c.message);
        if (system.started == L"Setup\\Setup.exe")
        {
            // The setup is started only after the launcher let go of the mutex.
            EXPECT_FALSE(system.mutexHeldAtStart) << "the setup must not find the mutex held";
        }
        EXPECT_FALSE(system.holdingMutex) << "released at the end";
    }
    CFakeSystem current;
    RunLauncher(current);
    EXPECT_EQ(current.folder, L"C:\\Program Files\\Varda\\Orbilink\\") << "the product starts in its own folder";
}

TEST(LaunchDecision, TheSetupsMutexTellsWhetherOneRuns)
{
    const struct
    {
        bool created;
        unsigned long error;
        bool running;
    } cases[] = {
        {true, ERROR_SUCCESS, false},        // made here: no setup
        {true, ERROR_ALREADY_EXISTS, true},  // opened: a setup holds it
        {false, ERROR_ACCESS_DENIED, true},  // an elevated setup's, closed to this user
        {false, ERROR_INVALID_HANDLE, false} // a name taken by another kind of object: no setup
    };
    // A mutex created here means no setup unless it already existed; access denied counts as a
    // setup, and an invalid handle does not.
    for (const auto& c : cases)
        EXPECT_EQ(MutexShowsASetup(c.created, c.error), c.running) << c.created << " " << c.error;
}
