// The unpack-only run: the payload written into a folder, and nothing else.
// It needs no window and detects no product; the setup decides on it before
// anything else is made.
#include "app/InstallerApp.h"

#include "app/StartupTrace.h"
#include "base/ExitCodes.h"
#include "base/TextEncoding.h"

void CInstallerApp::Unpack()
{
    const bool layoutReady = ReadPayloadAndConfiguration();
    if (!layoutReady && m_extractor->IsArchiveOpen())
    {
        // A payload whose configuration cannot drive a run is refused as it
        // is for every other run.
        Fail(FormatConfigurationProblem(m_configuration->Problem()));
        return;
    }
    // A program without a payload has nothing to unpack, with or without a
    // configuration beside it: it answers on the console like every unpack,
    // and waits for no click.
    if (!layoutReady)
        Log(L"Configuration: " + FormatConfigurationProblem(m_configuration->Problem()));
    m_configuration->ApplyCommandLine(m_commandLine);
    LogCommandLine();
    ReadSilentMode();
    UnpackOnly();
}

void CInstallerApp::UnpackOnly()
{
    std::wstring folder;
    m_configuration->GetUnpackRequest(folder);
    if (folder.empty())
    {
        // Beside the setup file, named after it: never the drive's root.
        const std::wstring path = RunningProgramPath();
        const size_t dot = path.find_last_of(L'.');
        folder = (dot == std::wstring::npos ? path : path.substr(0, dot)) + L"_unpacked";
    }
    Log(L"Run mode: unpack only, into \"" + folder + L"\"");
    const int unpacked = RunUnpackMode(*m_extractor, folder);
    StartupTrace::Mark(L"payload unpacked");
    Log(L"Unpacking ended with " + std::to_wstring(unpacked));
    if (unpacked != 0)
        m_exitCode = ExitCode::UnpackFailed;
    CloseWizard();
}
