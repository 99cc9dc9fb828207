// The one table of private window messages and WM_COMMAND identifiers.
//
// Worker threads (package engine, extraction, cache copies) never touch a
// window object: they post these messages to the main window, which acts on
// them on the user-interface thread. Pages, dialogs and skinned controls report
// user actions to their owners as WM_COMMAND notifications with these ids.
#pragma once

#include "base/Platform.h"

// Whether a step that succeeded wants Windows restarted (3010), or has
// begun the restart itself (1641).
namespace StepRestart
{
constexpr WPARAM None = 0;
constexpr WPARAM Required = 1;
constexpr WPARAM Begun = 2;
} // namespace StepRestart

namespace AppMessage
{
// Package engine results. wParam: a StepRestart value (for the "failed"
// messages: the error code).
constexpr UINT RepairDone = 1324;
constexpr UINT RepairFailed = 1325;
// wParam: pointer to the engine's ErrorRequest; the sender waits for the answer.
constexpr UINT InstallerError = 1329;
constexpr UINT InstallDone = 1330;
constexpr UINT InstallFailed = 1331;
constexpr UINT UninstallDone = 1332;
constexpr UINT UninstallFailed = 1333;

// Extraction thread. ExtractionFailed carries the result code of the last
// failing file in wParam.
constexpr UINT ExtractionDone = 1334;
constexpr UINT ExtractionFailed = 1335;

// Progress mapping: wParam is the new bar range, or the new position with
// lParam 1 for forward and 0 for backward.
constexpr UINT ProgressReset = 1344;
constexpr UINT ProgressPosition = 1345;

// Copies of the setup's own files into the cache; not acted on.
constexpr UINT InstallerCopyDone = 1424;
constexpr UINT InstallerCopyFailed = 1425;
// Files in use: a reboot becomes required.
constexpr UINT FilesInUse = 1426;
// Program packages: done (handled like InstallDone), and overdue with
// wParam 1 for a time-out, 0 for a failed wait, lParam the display name.
constexpr UINT ProgramDone = 1427;
constexpr UINT ProgramOverdue = 1428;
constexpr UINT PackageCopyDone = 1429;
constexpr UINT PackageCopyFailed = 1430;

// wParam: heap copy (new[]) of the downloaded file's path, freed by the receiver.
constexpr UINT RestartAfterDownload = 1530;
// The web update ended without a newer setup; its report says why.
constexpr UINT WebUpdateDone = 1531;
// The web update has a line for the setup's log.
constexpr UINT WebUpdateNote = 1532;

// The drop-down list lost the focus and hid itself (sent to its combo box).
constexpr UINT ListFocusLost = 1124;

// Sent by the launcher to the running product's window: wParam 1,
// lParam 0x0202. Asks the product to show itself.
constexpr UINT ShowYourself = 1025;
constexpr WPARAM ShowYourselfWParam = 1;
constexpr LPARAM ShowYourselfLParam = 0x0202;
} // namespace AppMessage

namespace AppCommand
{
// High word of wParam for commands sent on a mouse click.
constexpr WORD MouseClickCode = 0x0202;

constexpr WORD Next = 100;
constexpr WORD Back = 101;
constexpr WORD Cancel = 102;
constexpr WORD NoChoice = 103;
constexpr WORD Accept = 104;
constexpr WORD Decline = 105;
constexpr WORD Uninstall = 111;
constexpr WORD Repair = 112;
constexpr WORD Update = 117;

constexpr WORD PageCloseButton = 638;
constexpr WORD PageMinimiseButton = 640;
constexpr WORD LanguageCloseButton = 634;
constexpr WORD LanguageOkButton = 635;
constexpr WORD LanguageCancelButton = 636;
constexpr WORD LicenceCloseButton = 642;
constexpr WORD AlertCloseButton = 644;

// Alert answers are the button identifiers 1 to 11. DismissAlert is also sent
// by the progress list at 90 % of a package to disable cancelling.
constexpr WORD FirstAlertAnswer = 1;
constexpr WORD LastAlertAnswer = 11;
constexpr WORD DismissAlert = 2;

constexpr WORD NextButton = 660;
constexpr WORD CancelButton = 662;
constexpr WORD LicenceLink = 664;
constexpr WORD AcceptRadio = 666;
constexpr WORD DeclineRadio = 668;

// Selection notifications; sent with high word 1.
constexpr WORD LanguageSelectionChanged = 0xABBA;
constexpr WORD ListRowSelected = 0xBEEF;
constexpr WORD SelectionNotifyCode = 1;

// Accelerators: Tab, Alt+Right, Alt+Left. No handler acts on them.
constexpr WORD AcceleratorTab = 32776;
constexpr WORD AcceleratorAltRight = 32777;
constexpr WORD AcceleratorAltLeft = 32778;
} // namespace AppCommand
