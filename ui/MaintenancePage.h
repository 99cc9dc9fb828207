// The first page when the product is installed already: repair or uninstall,
// each offered as a big button beside its description.
#pragma once

#include "ui/InstallerPage.h"

#include <memory>

class MaintenancePage : public CInstallerPage
{
public:
    enum Choice
    {
        UninstallButton = 111,
        RepairButton = 112,
    };

    MaintenancePage();
    ~MaintenancePage() override;

    HWND CreatePage(HWND parent, int runMode) override;
    void DisableCancel() override;
    void EnableCancel() override;
    void PostNext() override;
    void Paint(HDC dc) override;
    void OnCommand(WPARAM wParam, LPARAM lParam) override;

    CBigButton* RepairButtonControl() const { return m_repair.get(); }
    CBigButton* UninstallButtonControl() const { return m_uninstall.get(); }

private:
    std::unique_ptr<CBigButton> MakeChoiceButton(int id, int top, long icon, long disabledIcon, long tooltip);
    void Choose(int runMode);
    // Draws a choice's description and centres its button beside the text.
    int PaintChoice(HDC dc, long textId, int top, CBigButton* button);

    std::unique_ptr<CBigButton> m_repair;
    std::unique_ptr<CBigButton> m_uninstall;
};
