#include "ui/InterruptionPage.h"

#include "controls/BigButton.h"
#include "ui/Wizard.h"

namespace
{
constexpr int kInstall = 2;
constexpr int kUninstall = 4;
constexpr int kRepair = 8;
constexpr int kDescriptionHeight = 100;

struct ModeTexts
{
    int mode;
    long bandTitle;
    long title;
    long description;
    int nameArguments; // how many "%s" of the description take the application's name
};

constexpr ModeTexts kTexts[] = {
    {kInstall, 40700, 40702, 40704, 2},
    {kUninstall, 40710, 40712, 40714, 0},
    {kRepair, 40720, 40722, 40724, 0},
};

const ModeTexts* TextsFor(int mode)
{
    for (const ModeTexts& texts : kTexts)
        if (texts.mode == mode)
            return &texts;
    return nullptr;
}
} // namespace

CInterruptionPage::CInterruptionPage() : CInstallerPage(L"CInterruptionPage")
{
    SetShowSteps(false);
    SetTitle(Text(40700));
}

void CInterruptionPage::SetTitleForMode()
{
    const ModeTexts* texts = TextsFor(Wizard::RunMode());
    SetTitle(texts ? Text(texts->bandTitle) : std::wstring());
}

HWND CInterruptionPage::CreatePage(HWND parent, int runMode)
{
    const HWND window = CInstallerPage::CreatePage(parent, runMode);
    // Next starts the wizard again: it is offered at once.
    if (m_next)
        m_next->SetState(CBigButton::Normal);
    SetTitleForMode();
    AfterCreateControls();
    return window;
}

void CInterruptionPage::ShowPage(int x, int y)
{
    SetBusy(false);
    CInstallerPage::ShowPage(x, y);
}

void CInterruptionPage::PostNext()
{
    if (m_hwnd)
        ::PostMessageW(m_hwnd, WM_COMMAND, Cancel, 0);
}

void CInterruptionPage::Paint(HDC dc)
{
    SetTitleForMode();
    CInstallerPage::Paint(dc);
    const ModeTexts* texts = TextsFor(Wizard::RunMode());
    if (!texts)
        return;
    const int right = Width() - 76;
    const RECT title = DrawBody(dc, Text(texts->title), m_largeFont.Get(), 38, 90, right);
    IWizard* wizard = Wizard::Navigator();
    const bool updating = wizard && wizard->IsUpdateMode();
    if (!(texts->mode == kInstall && updating))
    {
        const std::wstring description =
            texts->nameArguments ? NamedText(texts->description, texts->nameArguments) : Text(texts->description);
        DrawBody(dc, description, m_normalFont.Get(), 38, title.bottom + 17, right,
                 title.bottom + 17 + kDescriptionHeight);
    }
}

void CInterruptionPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    IWizard* wizard = Wizard::Navigator();
    if (HIWORD(wParam) == 0 && wizard)
    {
        switch (LOWORD(wParam))
        {
        case Next:
            wizard->RestartWizard();
            return;
        case Cancel:
        case NothingToChoose:
            wizard->CloseWizard();
            return;
        default:
            break;
        }
    }
    CInstallerPage::OnCommand(wParam, lParam);
}
