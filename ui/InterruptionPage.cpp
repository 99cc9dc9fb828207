/*
 * Builds the interruption page on the shared wizard page. Its title and body texts are not stored:
 * they are chosen afresh from the wizard's run mode, update flag and last interruption each time
 * the page is created or painted. Next restarts the wizard, while Cancel and NothingToChoose close
 * it.
 */
#include "ui/InterruptionPage.h"

#include "controls/BigButton.h"
#include "ui/InterruptionTexts.h"
#include "ui/Wizard.h"

namespace
{
constexpr int kDescriptionHeight = 100;
constexpr long kStartAgainTooltip = 40510;

// Answers false for a run mode without texts. With no wizard, it asks as for a run that is not
// updating, with a default-constructed interruption.
bool TextsNow(InterruptionTexts& texts)
{
    IWizard* wizard = Wizard::Navigator();
    const bool updating = wizard && wizard->IsUpdateMode();
    const RunInterruption why = wizard ? wizard->LastInterruption() : RunInterruption();
    return ChooseInterruptionTexts(Wizard::RunMode(), updating, why, texts);
}
} // namespace

CInterruptionPage::CInterruptionPage() : CInstallerPage(L"CInterruptionPage")
{
    SetShowSteps(false);
    SetTitle(Text(40700));
}

void CInterruptionPage::SetTitleForMode()
{
    InterruptionTexts texts;
    // A run mode without texts leaves the title band empty.
    SetTitle(TextsNow(texts) ? Text(texts.bandTitle) : std::wstring());
}

HWND CInterruptionPage::CreatePage(HWND parent, int runMode)
{
    const HWND window = CInstallerPage::CreatePage(parent, runMode);
    // Next starts the wizard again: it is offered at once.
    if (m_next)
    {
        m_next->SetState(CBigButton::Normal);
        m_next->SetTooltip(Text(kStartAgainTooltip));
    }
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
    // PostNext posts Cancel rather than Next, so moving on from this page closes the wizard
    // instead of restarting it.
    if (m_hwnd)
        ::PostMessageW(m_hwnd, WM_COMMAND, Cancel, 0);
}

void CInterruptionPage::Paint(HDC dc)
{
    // The title is chosen again on each paint, so the band matches the wizard's state at drawing
    // time.
    SetTitleForMode();
    CInstallerPage::Paint(dc);
    InterruptionTexts texts;
    if (!TextsNow(texts))
        return;
    // The text column runs from x 38 to 76 pixels short of the page's width; a 600-pixel page
    // gives a right edge of 524.
    const int right = Width() - 76;
    const RECT title = DrawBody(dc, Text(texts.heading), m_largeFont.Get(), 38, 90, right);
    if (texts.description)
    {
        const std::wstring description =
            texts.nameArguments ? NamedText(texts.description, texts.nameArguments) : Text(texts.description);
        // The description starts 17 pixels below the heading and is clipped 100 pixels lower; a
        // heading ending at 130 gives a description from 147, clipped at 247.
        DrawBody(dc, description, m_normalFont.Get(), 38, title.bottom + 17, right,
                 title.bottom + 17 + kDescriptionHeight);
    }
}

void CInterruptionPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    IWizard* wizard = Wizard::Navigator();
    // Only commands with a zero high word are handled here, such as the one PostNext posts. Other
    // commands and other ids fall through to the base page.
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
