// What happens when the wizard runs past its last page: a restart of Windows
// (with the product's programs registered for the next log-on) or the start
// of those programs now; and the restart of the setup from a downloaded copy.
#pragma once

#include <string>

// The parameters for a downloaded copy of the setup program: the options the
// running setup read from its command line, written so that the copy reads
// them the same (file and folder names made full against the current
// folder: the copy starts in its own), web update switched off, and, when
// `mergeConfiguration` is not empty, the configuration to merge.
enum class ParameterUse
{
    Start,
    Log, // secret property values masked
};
std::wstring DownloadRestartParameters(const std::wstring& commandLine, const std::wstring& mergeConfiguration,
                                       ParameterUse use = ParameterUse::Start);

// Enables the shutdown privilege and asks Windows to restart for an upgrade
// of the operating system. False when any step fails.
bool RestartWindows();
