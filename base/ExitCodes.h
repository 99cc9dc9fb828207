// The setup program's exit codes, so that a deployment can tell how a run
// ended. Package failures pass on the Windows Installer's own code.
#pragma once

namespace ExitCode
{
constexpr int Success = 0;
constexpr int RestartRequired = 3010;       // done; Windows must restart to finish
constexpr int RestartInitiated = 1641;      // done; a package has begun the restart of Windows
constexpr int Cancelled = 1602;             // the user cancelled
constexpr int AlreadyRunning = 1618;        // another copy of the setup runs
constexpr int InitializationFailed = 1610;  // payload, configuration, skin or language unusable
constexpr int NotAdministrator = 5;         // administrator rights are missing
constexpr int NewerVersionInstalled = 1638; // a newer version of the product is installed
constexpr int OtherProductCodeInstalled = 1638; // this version, under another product code
constexpr int NothingToDo = 1605;           // no main package, or no page to show
constexpr int UnpackFailed = 1603;          // unpack-only mode could not write the payload
constexpr int CacheFolderRefused = 1603;    // the installation cache folder cannot be made safe
constexpr int Blocked = 1603;               // a silent install was refused: incompatible software

// What each code means, as the usage text and the setup's log tell it.
struct Meaning
{
    int code;
    const wchar_t* text;
};
inline constexpr Meaning kMeanings[] = {
    {Success, L"done"},
    {RestartRequired, L"done; Windows must restart to finish"},
    {RestartInitiated, L"done; a package has begun the restart of Windows"},
    {NotAdministrator, L"administrator rights are missing"},
    {Cancelled, L"the user cancelled"},
    {UnpackFailed, L"unpacking failed, the installation cache cannot be used, a package could not be cached or "
                   L"started, or a silent install was refused (incompatible software)"},
    {NothingToDo, L"nothing to do (no main package, or nothing to show)"},
    {InitializationFailed, L"initialisation failed (payload, configuration, skin, language, or no window can be made)"},
    {AlreadyRunning, L"another copy of the setup is running"},
    {NewerVersionInstalled, L"a newer version of the product is installed, or (in a silent run) this version "
                            L"under another product code than the setup's, which only /X removes"},
};

// The meaning of one of the setup's own codes; null for any other code.
inline const wchar_t* MeaningOf(int code)
{
    for (const Meaning& meaning : kMeanings)
        if (meaning.code == code)
            return meaning.text;
    return nullptr;
}
} // namespace ExitCode
