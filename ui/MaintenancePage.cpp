/*
 * Offers repair and uninstall as two big buttons, each moved beside its description every time the
 * page paints. CreatePage makes the buttons only when the base window exists. Paint draws the
 * texts and centres each button on the height its text actually took. A click, Enter on a focused
 * button, or a command from PostNext picks a run mode, which Choose passes to the wizard before
 * moving to the next page. DisableCancel and EnableCancel pass the base's cancel state on to both
 * buttons.
 */
#include "ui/MaintenancePage.h"

#include "controls/BigButton.h"
#include "ui/Wizard.h"
#include "window/Placement.h"

namespace
{
constexpr int kUninstallMode = 4;
constexpr int kRepairMode = 8;
constexpr int kButtonSize = 50;
// MakeChoiceButton indexes this table by state minus Disabled, so it needs one entry for every
// state from Disabled through FocusedHovered.
constexpr long kChoiceFaces[] = {916, 910, 914, 912, 918, 922, 920}; // states 1 to 7
constexpr long kBandTitle = 40200;
} // namespace

MaintenancePage::MaintenancePage() : CInstallerPage(L"MaintenancePage") {}

MaintenancePage::~MaintenancePage()
{
    m_repair.reset();
    m_uninstall.reset();
}

std::unique_ptr<CBigButton> MaintenancePage::MakeChoiceButton(int id, int top, long icon, long disabledIcon,
                                                              long tooltip)
{
    auto button = std::make_unique<CBigButton>(this, id);
    for (int state = CBigButton::Disabled; state <= CBigButton::FocusedHovered; ++state)
        button->SetFaceForState(state, kChoiceFaces[state - CBigButton::Disabled]);
    const int w = Width();
    // The first place is a 50-unit square 100 units from the right edge; PaintChoice later centres
    // the button at Width() - 76.
    button->Create(this, RECT{w - 100, top, w - 100 + kButtonSize, top + kButtonSize}, id, Ui::Instance(), L"");
    button->SetIcon(icon);
    button->SetIconForState(CBigButton::Disabled, disabledIcon);
    button->SetTooltip(Text(tooltip));
    button->SetParentBackground(m_background, true);
    return button;
}

HWND MaintenancePage::CreatePage(HWND parent, int runMode)
{
    const HWND window = CInstallerPage::CreatePage(parent, runMode);
    SetTitle(NamedText(kBandTitle));
    if (window)
    {
        m_repair = MakeChoiceButton(RepairButton, 190, 723, 791, 40210);
        // Uninstall uses the same icon when disabled as when enabled, while repair has a separate
        // disabled icon.
        m_uninstall = MakeChoiceButton(UninstallButton, 255, 727, 727, 40212);
    }
    SetShowSteps(false);
    return window;
}

void MaintenancePage::DisableCancel()
{
    CInstallerPage::DisableCancel();
    for (CBigButton* button : {m_repair.get(), m_uninstall.get()})
        if (button)
            button->SetState(CBigButton::Disabled);
}

void MaintenancePage::EnableCancel()
{
    CInstallerPage::EnableCancel();
    for (CBigButton* button : {m_repair.get(), m_uninstall.get()})
        if (button)
            button->SetState(CBigButton::Normal);
}

void MaintenancePage::PostNext()
{
    if (!m_hwnd)
        return;
    const int mode = Wizard::RunMode();
    // Repair wins when both bits are set: a mode of 12 posts RepairButton. With neither bit,
    // NothingToChoose is posted and the base page handles it.
    WPARAM command = NothingToChoose;
    if (mode & kRepairMode)
        command = RepairButton;
    else if (mode & kUninstallMode)
        command = UninstallButton;
    ::PostMessageW(m_hwnd, WM_COMMAND, command, 0);
}

int MaintenancePage::PaintChoice(HDC dc, long textId, int top, CBigButton* button)
{
    // With no button window the face is empty, so the text runs to Width() - 76; a 50-wide button
    // cuts 25 units more, ending the text at Width() - 101.
    const RECT face = button && button->Handle() ? Placement::ClientRect(button->Handle()) : RECT{};
    const int right = Width() - face.right / 2 - 76;
    const RECT text = DrawBody(dc, NamedText(textId), m_normalFont.Get(), 38, top, right);
    // The button is centred vertically on the text it was measured against, so a wrapped
    // description moves its button down.
    if (button)
        button->CenterAt(Width() - 76, (text.top + text.bottom) / 2);
    return text.bottom;
}

void MaintenancePage::Paint(HDC dc)
{
    SetTitle(NamedText(kBandTitle));
    CInstallerPage::Paint(dc);
    const int right = Width() - 76;
    const RECT title = DrawBody(dc, NamedText(40202), m_largeFont.Get(), 38, 90, right);
    DrawBody(dc, NamedText(40204), m_normalFont.Get(), 38, title.bottom + 17, right);
    const int repairBottom = PaintChoice(dc, 40206, 200, m_repair.get());
    // The uninstall text starts 50 units below the end of the repair text, so a longer repair text
    // pushes the uninstall text and its button down.
    PaintChoice(dc, 40208, repairBottom + 50, m_uninstall.get());
    DrawLogo(dc);
}

void MaintenancePage::Choose(int runMode)
{
    IWizard* wizard = Wizard::Navigator();
    if (!wizard)
        return;
    wizard->ChooseRunMode(runMode);
    wizard->StartRun(runMode);
    wizard->NextPage();
}

void MaintenancePage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const WORD code = HIWORD(wParam);
    if (IsButtonClick(wParam))
    {
        int command = LOWORD(wParam);
        // Enter arrives as IDOK with code 0 and becomes the command of whichever choice has the
        // focus. When neither has it, the command stays IDOK and goes to the base.
        if (command == IDOK && code == 0)
        {
            // Enter: the choice that has the keyboard focus.
            const HWND focus = ::GetFocus();
            if (m_repair && focus == m_repair->Handle())
                command = RepairButton;
            else if (m_uninstall && focus == m_uninstall->Handle())
                command = UninstallButton;
        }
        switch (command)
        {
        case Cancel:
            if (IWizard* wizard = Wizard::Navigator())
                wizard->CloseWizard();
            return;
        case UninstallButton:
            Choose(kUninstallMode);
            return;
        case RepairButton:
            Choose(kRepairMode);
            return;
        default:
            break;
        }
    }
    // Commands that fail IsButtonClick and those no case handled both reach the base page.
    CInstallerPage::OnCommand(wParam, lParam);
}
