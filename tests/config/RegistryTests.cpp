/*
 * Tests the per-product registry values that a CConfiguration keeps under a key named after its
 * manufacturer in HKEY_LOCAL_MACHINE\SOFTWARE, and the removal of those keys once they empty. It
 * also tests two static helpers, one for the RunOnce entry and one for the PATH. The fixture
 * builds a manufacturer name from the process id and tick count, so that separate runs do not
 * share keys. When each test ends, the fixture deletes that manufacturer's tree.
 */
#include "tests/config/ConfigFixtures.h"

#include "base/RegistryKey.h"

#include <gtest/gtest.h>

namespace
{
const wchar_t kProduct[] = L"{10000000-0000-0000-0000-000000000001}";
const wchar_t kOtherProduct[] = L"{20000000-0000-0000-0000-000000000002}";

// Opens the key for query only, so a key counts as present whenever it can be opened that way.
bool KeyExists(const std::wstring& path)
{
    CRegistryKey key;
    return key.Open(HKEY_LOCAL_MACHINE, path, KEY_QUERY_VALUE);
}

// A configuration whose maker is unique to the test, removed afterwards.
class RegistryTest : public testing::Test
{
protected:
    // maker is declared before read, so it is built first and can go into the configuration text.
    RegistryTest()
        : maker(L"InstallerTest" + std::to_wstring(::GetCurrentProcessId()) + L"_" + std::to_wstring(::GetTickCount())),
          read(L"[GENERAL]\nMANUFACTURER=" + maker + L"\n")
    {
    }
    // RegDeleteTreeW removes the manufacturer key with all its sub-keys, whatever the test left
    // behind.
    ~RegistryTest() override { ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, (L"SOFTWARE\\" + maker).c_str()); }

    std::wstring MakerKey() const { return L"SOFTWARE\\" + maker; }

    std::wstring maker;
    ReadConfig read;
};
} // namespace

TEST_F(RegistryTest, ValuesAreWrittenReadAndDeleted)
{
    const CConfiguration& c = read.config;
    // ReadLanguage returns -1 when no language is stored.
    EXPECT_EQ(c.ReadLanguage(kProduct), -1) << "never installed";
    std::wstring text;
    EXPECT_FALSE(c.ReadTargetFolder(kProduct, text));

    EXPECT_TRUE(c.WriteLanguage(kProduct, 1031));
    EXPECT_EQ(c.ReadLanguage(kProduct), 1031);
    const std::wstring folder = L"C:\\" + std::wstring(197, L'f');
    EXPECT_TRUE(c.WriteTargetFolder(kProduct, folder));
    EXPECT_TRUE(c.ReadTargetFolder(kProduct, text));
    EXPECT_EQ(text, folder);
    EXPECT_FALSE(c.WriteTargetFolder(kProduct, L"")) << "nothing is written for an empty folder";
    EXPECT_TRUE(c.WriteBackwardsCompatibleVersion(kProduct, L"1.2.3"));
    EXPECT_TRUE(c.ReadBackwardsCompatibleVersion(kProduct, text));
    EXPECT_EQ(text, L"1.2.3");
    EXPECT_TRUE(c.WriteBackwardsCompatibleVersion(kProduct, std::wstring(80, L'9')));
    EXPECT_TRUE(c.ReadBackwardsCompatibleVersion(kProduct, text));
    EXPECT_EQ(text.size(), 49u) << "the value holds at most 49 characters";

    EXPECT_TRUE(c.DeleteLanguage(kProduct));
    EXPECT_EQ(c.ReadLanguage(kProduct), -1);
    EXPECT_TRUE(c.DeleteBackwardsCompatibleVersion(kProduct));
    EXPECT_FALSE(c.ReadBackwardsCompatibleVersion(kProduct, text));
}

TEST_F(RegistryTest, DeletingTheLastProductRemovesTheEmptiedKeys)
{
    const CConfiguration& c = read.config;
    // With no Installer key under the manufacturer yet, there is nothing to delete and the call
    // fails.
    EXPECT_FALSE(c.DeleteProductKey(kProduct)) << "no Installer key yet";
    ASSERT_TRUE(c.WriteLanguage(kProduct, 1033));
    ASSERT_TRUE(c.WriteLanguage(kOtherProduct, 1033));

    // Deleting one product leaves the Installer key while another product remains under it;
    // deleting the last one removes Installer and then the emptied manufacturer key.
    EXPECT_TRUE(c.DeleteProductKey(kProduct));
    EXPECT_FALSE(KeyExists(MakerKey() + L"\\Installer\\" + kProduct));
    EXPECT_TRUE(KeyExists(MakerKey() + L"\\Installer")) << "another product still lives there";

    EXPECT_TRUE(c.DeleteProductKey(kOtherProduct));
    EXPECT_FALSE(KeyExists(MakerKey() + L"\\Installer"));
    EXPECT_FALSE(KeyExists(MakerKey()));
}

TEST_F(RegistryTest, AMakerKeyWithOtherContentStays)
{
    const CConfiguration& c = read.config;
    // The two passes put either a value or another sub-key into the manufacturer key; in both,
    // Installer goes and the manufacturer key stays.
    for (bool withValue : {false, true})
    {
        SCOPED_TRACE(withValue ? "maker key with a value" : "maker key with another sub-key");
        ASSERT_TRUE(c.WriteTargetFolder(kProduct, L"C:\\Product"));
        CRegistryKey makerKey;
        ASSERT_TRUE(makerKey.Create(HKEY_LOCAL_MACHINE, MakerKey(), KEY_ALL_ACCESS));
        CRegistryKey other;
        if (withValue)
            ::RegSetValueExW(makerKey.Get(), L"InstallDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"C:\\"), 8);
        else
            ASSERT_TRUE(other.Create(makerKey.Get(), L"OtherProduct", KEY_ALL_ACCESS));
        EXPECT_TRUE(c.DeleteProductKey(kProduct));
        EXPECT_FALSE(KeyExists(MakerKey() + L"\\Installer"));
        EXPECT_TRUE(KeyExists(MakerKey()));
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, MakerKey().c_str());
    }
}

TEST(RegistrySettings, RunOnceIsNamedAfterTheProgram)
{
    const wchar_t kRunOnce[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
    // The value name is the program's file name, made unique per process.
    const std::wstring name = L"installer-test-" + std::to_wstring(::GetCurrentProcessId()) + L".exe";
    struct Case
    {
        std::wstring path;
        std::wstring arguments;
        std::wstring data;
    };
    // A path without blanks is stored as it is; a path with blanks is quoted, and any arguments
    // follow after one blank.
    const Case cases[] = {
        {L"C:\\Setup\\" + name, L"", L"C:\\Setup\\" + name},
        {L"C:\\Program Files\\Setup\\" + name, L"/X=\"1\"", L"\"C:\\Program Files\\Setup\\" + name + L"\" /X=\"1\""},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(CConfiguration::RegisterRunOnce(c.path, c.arguments));
        CRegistryKey key;
        ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, kRunOnce, KEY_ALL_ACCESS));
        wchar_t data[512] = {};
        // Leaves room for a final null, so data stays terminated even if the stored string is not.
        DWORD bytes = sizeof data - sizeof(wchar_t);
        ASSERT_EQ(::RegQueryValueExW(key.Get(), name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(data), &bytes),
                  ERROR_SUCCESS);
        EXPECT_EQ(std::wstring(data), c.data);
        ::RegDeleteValueW(key.Get(), name.c_str());
    }
    // An empty program path is refused.
    EXPECT_FALSE(CConfiguration::RegisterRunOnce(L"", L"/X"));
}

TEST(RegistrySettings, RefreshPathTakesTheMachinePath)
{
    ::SetEnvironmentVariableW(L"PATH", L"C:\\stale");
    // The process PATH is replaced with a fresh value that has references expanded, so the stale
    // value is gone and system32 appears.
    CConfiguration::RefreshPath();
    wchar_t path[4000] = {};
    ::GetEnvironmentVariableW(L"PATH", path, 4000);
    const std::wstring refreshed(path);
    EXPECT_NE(refreshed, L"C:\\stale");
    EXPECT_NE(refreshed.find(L"system32"), std::wstring::npos) << testing::PrintToString(refreshed);
    EXPECT_EQ(refreshed.find(L'%'), std::wstring::npos) << "references are expanded";
}
