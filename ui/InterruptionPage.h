// The page shown when a run was cancelled or failed: says what happened for
// the run mode and offers to start the wizard again.
#pragma once

#include "ui/InstallerPage.h"

class CInterruptionPage : public CInstallerPage
{
public:
    CInterruptionPage();

    HWND CreatePage(HWND parent, int runMode) override;
    void ShowPage(int x, int y) override;
    void PostNext() override;
    void Paint(HDC dc) override;
    void OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void SetTitleForMode();
};
