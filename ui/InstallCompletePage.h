// The last page of a successful run: what was done, for the run mode. Its
// cancel button closes the wizard.
#pragma once

#include "ui/InstallerPage.h"

class InstallCompletePage : public CInstallerPage
{
public:
    InstallCompletePage();

    HWND CreatePage(HWND parent, int runMode) override;
    void Paint(HDC dc) override;
    void OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void SetTitleForMode();
    void PaintInstalled(HDC dc);
};
