/*
 * Turns the run's codes and result numbers into the English words the setup's log writes. Each
 * Text function maps a code through a switch and falls back to "unknown", or to "result N" for
 * payload results, when it meets a value it does not list, so an unexpected code still gives a
 * line. DescribePackage builds a package's one-line label. SystemErrorText asks the system for an
 * error code's message, and ExitCodeText and ResultCodeText put that message in parentheses after
 * the number.
 */
#include "app/RunLogText.h"

#include "app/InstallerApp.h"
#include "base/ExitCodes.h"
#include "engine/PackageEngine.h"
#include "payload/PayloadResult.h"

const wchar_t* InstalledStateText(int installedState)
{
    switch (installedState)
    {
    case NotInstalled: return L"not installed";
    case OlderInstalled: return L"an older version installed";
    case SameInstalled: return L"this version installed";
    case NewerInstalled: return L"a newer version installed";
    default: return L"unknown";
    }
}

const wchar_t* PackageActionText(int action)
{
    switch (action)
    {
    case ActionInstall: return L"install";
    case ActionRequirementMissing: return L"left out: a required product is missing";
    case ActionBlocked: return L"left out: blocked by an installed or chosen product";
    case ActionSkip: return L"skip: installed already";
    default: return L"unknown";
    }
}

const wchar_t* RunModeText(int runMode)
{
    switch (runMode)
    {
    case RunMode::NoMainPackage: return L"nothing to install (no main package)";
    case RunMode::NewerInstalled: return L"update of an older installed version";
    case RunMode::Install: return L"install";
    case RunMode::Maintenance: return L"maintenance";
    case RunMode::ForcedRepair: return L"forced repair";
    case RunMode::SameProduct: return L"maintenance of this version";
    case RunMode::UnpackOnly: return L"unpack only";
    default: return L"unknown";
    }
}

const wchar_t* StepOperationText(StepOperation operation)
{
    // There is no default, so a value not listed here leaves the switch and reaches the "unknown"
    // return below it.
    switch (operation)
    {
    case StepOperation::Install: return L"install";
    case StepOperation::Program: return L"run program package";
    case StepOperation::Repair: return L"repair";
    case StepOperation::Uninstall: return L"uninstall";
    }
    return L"unknown";
}

const wchar_t* RunOperationText(RunOperation operation)
{
    // As in StepOperationText, an unlisted value leaves the switch and gets "unknown".
    switch (operation)
    {
    case RunOperation::Install: return L"install";
    case RunOperation::Repair: return L"repair";
    case RunOperation::Uninstall: return L"uninstall";
    }
    return L"unknown";
}

std::wstring DescribePackage(const CPackage& package)
{
    // Indexed by the package's kind; index 0 has no word, and the `kind < 5` test below turns any
    // larger value into no word too. For example, kind 2 with version "2.1" and no product code
    // gives "X (add-on package, 2.1)".
    static const wchar_t* const kKinds[] = {L"", L"main", L"add-on", L"standard", L"external"};
    const size_t kind = static_cast<size_t>(package.kind);
    std::wstring text = package.packageName + L" (" + (kind < 5 ? kKinds[kind] : L"") + L" package";
    if (!package.version.empty())
        text += L", " + package.version;
    if (!package.productCode.empty())
        text += L", " + package.productCode;
    return text + L")";
}

std::wstring SystemErrorText(DWORD code, LANGID language)
{
    // FormatMessageW is offered 700 characters and returns the message's length, so the string is
    // built from that length rather than from a terminator. A length of 0 (no message) gives an
    // empty string.
    wchar_t text[701] = {};
    DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, language,
                                    text, 700, nullptr);
    // When the code has no message in the requested language, the call is repeated with language
    // 0, which lets the system pick its own language.
    if (length == 0 && language != 0)
        length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                  700, nullptr);
    std::wstring message(text, length);
    // System messages end with a line break, for example "...denied.\r\n". It is trimmed here,
    // along with trailing blanks, so the text fits inside one log line.
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
        message.pop_back();
    return message;
}

std::wstring ExitCodeText(int code)
{
    // MeaningOf returns null when the setup gives the code no meaning of its own; only then is the
    // system's message used. When there is no text at all, only the number is written.
    const wchar_t* meaning = ExitCode::MeaningOf(code);
    const std::wstring text = meaning ? std::wstring(meaning) : SystemErrorText(static_cast<DWORD>(code));
    return std::to_wstring(code) + (text.empty() ? L"" : L" (" + text + L")");
}

std::wstring PayloadResultText(int result)
{
    switch (result)
    {
    case PayloadResult::Success: return L"written";
    case PayloadResult::NotFound: return L"not in the payload";
    case PayloadResult::NoPayload: return L"no payload";
    case PayloadResult::Exists: return L"in place already";
    case PayloadResult::WriteFailed: return L"could not be written";
    case PayloadResult::PathNotFound: return L"its folder is missing";
    case PayloadResult::NoArchive: return L"no archive";
    case PayloadResult::NoDestination: return L"no destination folder";
    case PayloadResult::OtherFailure: return L"damaged in the payload, or the request was refused";
    case PayloadResult::TooLarge: return L"its block is too large to decode in memory";
    // For example, an unlisted 42 gives "result 42".
    default: return L"result " + std::to_wstring(result);
    }
}

std::wstring ResultCodeText(int code)
{
    // Unlike ExitCodeText, this never uses the setup's own meanings, only the system's message.
    const std::wstring text = SystemErrorText(static_cast<DWORD>(code));
    return std::to_wstring(code) + (text.empty() ? L"" : L" (" + text + L")");
}
