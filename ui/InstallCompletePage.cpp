/*
 * Draws the closing page for the current run mode and turns its close actions into finishing the
 * wizard. kTexts maps each of the three modes to its band title, heading and description. TextsFor
 * returns null for any other mode, and then the title is left alone and only the common page and
 * the logo are painted. The title is applied again at creation and on every paint, so it follows
 * the run mode set after construction.
 */
#include "ui/InstallCompletePage.h"

#include "config/Configuration.h"
#include "controls/BigButton.h"
#include "ui/Wizard.h"
#include "window/SkinColours.h"

namespace
{
constexpr int kInstall = 2;
constexpr int kUninstall = 4;
constexpr int kRepair = 8;
constexpr long kCloseTooltip = 40502;
constexpr long kOkIcon = 722;
constexpr long kStepOneDone = 719;
constexpr long kStepTwo = 721;
constexpr long kTick = 819;

struct ModeTexts
{
    int mode;
    long bandTitle;
    long title;
    long description;
};

constexpr ModeTexts kTexts[] = {
    {kInstall, 40300, 40302, 40304},
    {kUninstall, 40310, 40312, 40314},
    {kRepair, 40320, 40322, 40324},
};

const ModeTexts* TextsFor(int mode)
{
    for (const ModeTexts& texts : kTexts)
        if (texts.mode == mode)
            return &texts;
    return nullptr;
}
} // namespace

InstallCompletePage::InstallCompletePage() : CInstallerPage(L"InstallCompletePage") { SetTitle(Text(40300)); }

void InstallCompletePage::SetTitleForMode()
{
    if (const ModeTexts* texts = TextsFor(Wizard::RunMode()))
        SetTitle(Text(texts->bandTitle));
}

HWND InstallCompletePage::CreatePage(HWND parent, int runMode)
{
    const HWND window = CInstallerPage::CreatePage(parent, runMode);
    // The cancel button closes the finished wizard; after maintenance it
    // reads as OK.
    if (m_cancel)
    {
        m_cancel->SetTooltip(Text(kCloseTooltip));
        // CInstallerPage makes a Next button only in the install mode, so in other modes the guard
        // below skips it and the cancel button shows the OK icon instead.
        if (runMode != kInstall)
            m_cancel->SetIcon(kOkIcon);
    }
    // After an install or update, Next launches the installed product.
    if (m_next)
        m_next->SetState(CBigButton::Normal);
    SetTitleForMode();
    return window;
}

void InstallCompletePage::PaintInstalled(HDC dc)
{
    const int right = Width() - 76;
    // Each block starts below the measured bottom of the one before it, 17 units lower, so a
    // heading that wraps pushes everything under it down.
    const RECT title = DrawBody(dc, NamedText(40302), m_largeFont.Get(), 38, 90, right);
    const RECT description = DrawBody(dc, NamedText(40304), m_normalFont.Get(), 38, title.bottom + 17, right);

    // Step one is done: greyed number, tick, dimmed text; step two follows.
    const int y = description.bottom + 40;
    DrawComposed(dc, kStepOneDone, 38, y);
    DrawComposed(dc, kTick, Width() - 20, y);
    const COLORREF normal = SkinColours::Text();
    ::SetTextColor(dc, SkinColours::DimmedText());
    // The bottom at y + 48 clips step one's text so it stays clear of step two, which is drawn at
    // y + 88.
    DrawBody(dc, NamedText(40014), m_normalFont.Get(), 85, y + 8, right, y + 48);
    DrawComposed(dc, kStepTwo, 38, y + 88);
    ::SetTextColor(dc, normal);
    DrawBody(dc, NamedText(40016), m_normalFont.Get(), 85, y + 96, right);
}

void InstallCompletePage::Paint(HDC dc)
{
    SetTitleForMode();
    CInstallerPage::Paint(dc);
    const int mode = Wizard::RunMode();
    if (mode == kInstall)
    {
        PaintInstalled(dc);
    }
    else if (const ModeTexts* texts = TextsFor(mode))
    {
        const int right = Width() - 76;
        const RECT title = DrawBody(dc, Text(texts->title), m_largeFont.Get(), 38, 90, right);
        DrawBody(dc, NamedText(texts->description), m_normalFont.Get(), 38, title.bottom + 17, right);
    }
    DrawLogo(dc);
}

void InstallCompletePage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Closing the finished wizard, by key or by either close button, still
    // offers the restart a package asked for; only Next starts the product.
    const WORD command = LOWORD(wParam);
    // A Cancel command, or a real click on either button, counts as closing. Other notifications
    // from those buttons go on to the base class, which drops them.
    const bool closes = command == Cancel || ((command == CancelButton || command == CloseButton) && IsButtonClick(wParam));
    IWizard* wizard = Wizard::Navigator();
    if (closes && wizard)
    {
        // FinishWizard takes the place of the CloseWizard the base class would call. With no
        // navigator, the command falls through to the base handler.
        wizard->FinishWizard(false);
        return;
    }
    CInstallerPage::OnCommand(wParam, lParam);
}
