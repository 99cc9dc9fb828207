// launcher: started by the medium's autorun; decides between showing the
// running product, starting the setup program and starting the product.
#include "launcher/LauncherPlatform.h"

#include "launcher/IniFile.h"
#include "launcher/LaunchDecision.h"

#include <msi.h>
#include <shellapi.h>

#include <cstdio>
#include <vector>

namespace
{
// The string resource that holds the product window's class name.
constexpr UINT kProductClassResource = 111;
constexpr wchar_t kInstallerMutex[] = L"VardaOrbilinkInstaller";
// A private message sent to the product's window to make it show itself.
constexpr UINT kShowYourself = WM_USER + 1;
// Capacity in characters, including the terminator, of the version and component-path buffers.
constexpr DWORD kBufferLength = 260;
constexpr UINT kProductAnswerTimeoutMs = 5000;

// Implements the launcher's interface with Win32 and Windows Installer calls. m_mutex holds the
// setup mutex from IsInstallerRunning until ReleaseInstallerMutex or destruction.
class CWindowsSystem : public ILauncherSystem
{
public:
    explicit CWindowsSystem(HINSTANCE instance) : m_instance(instance) {}
    // Closes the mutex on any way out, including paths that never released it.
    ~CWindowsSystem() override { ReleaseInstallerMutex(); }

    std::wstring ProductWindowClass() override
    {
        wchar_t name[1024] = {};
        ::LoadStringW(m_instance, kProductClassResource, name, 1024);
        return name;
    }

    bool IsWindowClassPresent(const std::wstring& className) override
    {
        // An empty name answers false without a search; FindWindowW gives NULL when no window
        // matches, and IsWindow(NULL) is false.
        return !className.empty() && ::IsWindow(::FindWindowW(className.c_str(), nullptr));
    }

    void ActivateProductWindow(const std::wstring& className) override
    {
        HWND window = ::FindWindowW(className.c_str(), nullptr);
        // A product that does not answer (hung) must not hang the launcher.
        DWORD_PTR answer = 0;
        // With SMTO_ABORTIFHUNG the call returns at once for a hung window; otherwise it waits up
        // to 5 seconds. The answer is not used.
        if (::IsWindow(window))
            ::SendMessageTimeoutW(window, kShowYourself, 1, WM_LBUTTONUP, SMTO_ABORTIFHUNG | SMTO_BLOCK,
                                  kProductAnswerTimeoutMs, &answer);
    }

    bool IsInstallerRunning() override
    {
        // Requesting initial ownership means a free mutex is owned by the launcher, so a setup
        // started meanwhile finds it held. GetLastError is read next, before any other call can
        // change it.
        m_mutex = ::CreateMutexW(nullptr, TRUE, kInstallerMutex);
        if (MutexShowsASetup(m_mutex != nullptr, ::GetLastError()))
        {
            // A setup is running, so the launcher keeps no handle. If creation failed with another
            // error, m_mutex is null and the launcher goes on without the mutex.
            ReleaseInstallerMutex();
            return true;
        }
        return false;
    }

    void ReleaseInstallerMutex() override
    {
        if (m_mutex)
            ::CloseHandle(m_mutex);
        // Nulling the handle makes later calls from StartSetup, RunLauncher and the destructor do
        // nothing.
        m_mutex = nullptr;
    }

    // The relative path is resolved against the current directory. A CIniFile that cannot load
    // throws, and Decide reports CannotLoadSettings.
    std::unique_ptr<CIniFile> ReadSettings() override { return std::make_unique<CIniFile>(".\\autorun.inf"); }

    bool HasRelatedProduct(const std::wstring& upgradeCode) override
    {
        // 38 characters of product code plus the terminator. Success at index 0 means at least one
        // product with this upgrade code is installed.
        wchar_t code[39] = {};
        return !upgradeCode.empty() && ::MsiEnumRelatedProductsW(upgradeCode.c_str(), 0, 0, code) == ERROR_SUCCESS;
    }

    std::wstring GetRelatedProduct(const std::wstring& upgradeCode, std::wstring& productCode) override
    {
        productCode.clear();
        std::wstring version;
        if (upgradeCode.empty())
            return version;
        wchar_t code[39] = {};
        // The walk ends when the enumeration stops succeeding or a version cannot be read. With
        // several related products, the last one enumerated supplies both the code and the
        // version.
        for (DWORD index = 0; ::MsiEnumRelatedProductsW(upgradeCode.c_str(), 0, index, code) == ERROR_SUCCESS; ++index)
        {
            productCode = code;
            wchar_t text[kBufferLength] = {};
            // In: buffer size in characters; out: length of the copied text.
            DWORD length = kBufferLength;
            if (::MsiGetProductInfoW(code, INSTALLPROPERTY_VERSIONSTRING, text, &length) != ERROR_SUCCESS)
                break;
            version = text;
        }
        return version;
    }

    int GetComponentPath(const std::wstring& productCode, const std::wstring& componentCode, std::wstring& path) override
    {
        wchar_t buffer[kBufferLength] = {};
        DWORD length = kBufferLength;
        // The returned state is compared with 3 (local) by Decide; the path is taken from the
        // buffer, which starts zeroed, whatever the state.
        const INSTALLSTATE state = ::MsiGetComponentPathW(productCode.c_str(), componentCode.c_str(), buffer, &length);
        path = buffer;
        return state;
    }

    void StartProgram(const std::wstring& path, const std::wstring& parameters) override
    {
        ::ShellExecuteW(nullptr, L"open", path.c_str(), parameters.empty() ? nullptr : parameters.c_str(), nullptr,
                        SW_SHOW);
    }

    void EnterProgramFolder(const std::wstring& path) override
    {
        // The trailing backslash is kept: C:\App\run.exe gives C:\App\. A path without a backslash
        // leaves the current directory unchanged.
        const size_t slash = path.find_last_of(L'\\');
        if (slash != std::wstring::npos)
            ::SetCurrentDirectoryW(path.substr(0, slash + 1).c_str());
    }

    void ShowMessage(const std::wstring& text) override
    {
        // Test control: with LAUNCHER_MESSAGE_LOG set, messages are written
        // there instead of waiting for someone to press OK.
        wchar_t log[MAX_PATH] = {};
        // Returns 0 when the variable is not set, which falls through to the message box.
        if (::GetEnvironmentVariableW(L"LAUNCHER_MESSAGE_LOG", log, MAX_PATH))
        {
            // Append mode keeps earlier lines, so each message adds one UTF-8 line.
            FILE* file = ::_wfopen(log, L"ab");
            if (file)
            {
                const std::string line = WideToUtf8(text) + "\n";
                std::fwrite(line.data(), 1, line.size(), file);
                std::fclose(file);
            }
            return;
        }
        ::MessageBoxW(nullptr, text.c_str(), L"Error", MB_OK);
    }

    void DebugOutput(const std::wstring& text) override { ::OutputDebugStringW(text.c_str()); }

private:
    HINSTANCE m_instance;
    HANDLE m_mutex = nullptr;
};
// The Windows Installer library is bound on its first call; by then it can
// only come from the system folder, never from beside the launcher on the
// medium or in a download folder.
void RestrictLibrarySearch()
{
    using SetDirectories = BOOL(WINAPI*)(DWORD);
    // Looked up at run time, so a system without this function still gets the SetDllDirectoryW
    // step below.
    const auto setDefaultDllDirectories = reinterpret_cast<SetDirectories>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
    // LOAD_LIBRARY_SEARCH_SYSTEM32 limits default searches to the system folder; SetDllDirectoryW
    // with an empty string removes the current directory from the search order.
    if (setDefaultDllDirectories)
        setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    ::SetDllDirectoryW(L"");
}
} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    // Must run before any Windows Installer call loads its library.
    RestrictLibrarySearch();
    CWindowsSystem system(instance);
    RunLauncher(system);
    // RunLauncher's result is ignored; the exit code is 0 in every case.
    return 0;
}
