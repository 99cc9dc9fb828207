// What the package progress list needs of the page it sits on. The progress
// page implements it; tests replace it.
#pragma once

#include "base/Platform.h"

#include <string>

class CPackage;

class IProgressListHost
{
public:
    virtual ~IProgressListHost() = default;

    // The page's window, the list's parent.
    virtual HWND PageWindow() const = 0;
    // The font of the page's body text; null for the system's.
    virtual HFONT PageFont() const = 0;
    // Add-on and external packages get rows only in an install run.
    virtual bool InstallsPackages() const = 0;
    // A package's name in the language of the run.
    virtual std::wstring DisplayName(const CPackage& package) const = 0;
    // The language of the user interface.
    virtual LANGID InterfaceLanguage() const = 0;
    // True while a cancel of the run is under way.
    virtual bool IsCancelling() const = 0;

    // Past 90 % of a package cancelling is no longer offered: the list
    // tells the command window (AppCommand::DismissAlert closes an open
    // question), sets the page's flag and disables the cancel button. The
    // page clears the flag when the next package begins.
    virtual HWND CommandWindow() const = 0;
    virtual bool IsCancelLocked() const = 0;
    virtual void LockCancel() = 0;
    virtual void EnableCancelButton(bool enabled) = 0;

    // The list's scroll parts appeared: the page repaints around the list.
    virtual void RepaintAroundList() = 0;
};
