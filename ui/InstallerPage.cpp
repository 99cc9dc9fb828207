/*
 * The common window and behaviour of each wizard page: a skinned popup sized to its background
 * image, the navigation and caption buttons, the shared fonts and chrome, and the routing of
 * commands to the wizard. CreatePage has to run first. It records the run mode, loads the
 * background that Width and Height read, creates the window, then the fonts and buttons, and makes
 * the page's alert once. Derived pages draw on top of Paint and refine OnCommand, and both reach
 * the wizard through Wizard::Navigator, skipping the step when it is null.
 */
#include "ui/InstallerPage.h"

#include "config/Configuration.h"
#include "controls/BigButton.h"
#include "controls/StepIndicator.h"
#include "controls/StyledButton.h"
#include "resources/Fonts.h"
#include "resources/Resources.h"
#include "resources/SkinImage.h"
#include "ui/AlertDialog.h"
#include "ui/Wizard.h"
#include "window/SkinColours.h"
#include "window/SkinDrawing.h"
#include "window/TabOrder.h"
#include "window/Placement.h"

#include <cstdio>
#include <oleacc.h>

namespace
{
constexpr int kInstallMode = 2;
constexpr int kDragBand = 30;
constexpr POINT kTitleAt{20, 45};
constexpr RECT kCaptionRect{39, 9, 400, 30};
constexpr POINT kApplicationIconAt{5, 5};
constexpr int kStepsTop = 36;
constexpr long kApplicationNameText = 40000;
constexpr long kCancelQuestion = 40600;
constexpr unsigned kYesNoAlert = 4;

enum Image : long
{
    ApplicationIcon = 701,
    PageBackground = 729,
    NextIcon = 724,
    NextIconDisabled = 792,
    NextIconMirrored = 717,
    NextIconMirroredDisabled = 790,
    CancelIcon = 713,
    CancelIconDisabled = 789,
    kOperatorLogo = 900,
};

enum Tooltip : long
{
    CloseTooltip = 40502,
    CancelTooltip = 40504,
    NextTooltip = 40506,
    MinimiseTooltip = 40522,
};

HFONT MakeFont(const FontState& fonts, LONG height, bool underline = false)
{
    const LOGFONTW description = FontDescription(fonts.useSystemFont, fonts.skinFace, height, underline);
    return ::CreateFontIndirectW(&description);
}
} // namespace

CInstallerPage::CInstallerPage(std::wstring name) : m_name(std::move(name)) {}

CInstallerPage::~CInstallerPage()
{
    // The child buttons and the alert are released before the page window they sit on is
    // destroyed.
    m_alert.reset();
    m_next.reset();
    m_cancel.reset();
    m_close.reset();
    m_minimise.reset();
    if (m_hwnd && ::IsWindow(m_hwnd))
        ::DestroyWindow(m_hwnd);
}

std::wstring CInstallerPage::ApplicationName() { return Text(kApplicationNameText); }

std::wstring CInstallerPage::Text(long id)
{
    std::wstring text;
    if (Ui::Resources())
        Ui::Resources()->GetText(id, text);
    return text;
}

std::wstring CInstallerPage::NamedText(long id, int count)
{
    std::wstring text = Text(id);
    const std::wstring name = ApplicationName();
    size_t from = 0;
    for (int i = 0; i < count; ++i)
    {
        // The search resumes after the inserted name, so a %s inside the name itself is never
        // replaced. For "%s by %s" with count 1, only the first is filled in.
        const size_t at = text.find(L"%s", from);
        if (at == std::wstring::npos)
            break;
        text.replace(at, 2, name);
        from = at + name.size();
    }
    return text;
}

RECT CInstallerPage::DrawBody(HDC dc, const std::wstring& text, HFONT font, int x, int y, int right, int bottom) const
{
    CSelectObject selected(dc, font);
    // Right-to-left text keeps its sentence ends at its left end.
    const UINT reading = Ui::RightToLeft() ? DT_RTLREADING : 0;
    // The first pass only measures, wrapping between x and right. Its rectangle is returned
    // unclipped so callers can stack the next block under it.
    RECT measured{x, y, right, y};
    ::DrawTextW(dc, text.c_str(), -1, &measured, DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT | reading);
    // Given a bottom, the text is clipped there. Without one, it is drawn down to the measured
    // height with clipping off.
    RECT drawn{x, y, right, bottom ? bottom : measured.bottom};
    ::DrawTextW(dc, text.c_str(), -1, &drawn, DT_WORDBREAK | DT_NOPREFIX | reading | (bottom ? 0 : DT_NOCLIP));
    return measured;
}

void CInstallerPage::DrawComposed(HDC dc, long imageId, int x, int y) const
{
    CSkinImage* image = SkinDrawing::Image(Ui::Resources(), imageId);
    if (!image)
        return;
    // The image is first composed over the background's colour plane at the same spot and then
    // copied to the device context. Without a background, only the copy happens.
    if (m_background)
        SkinDrawing::ComposeOver(image, m_background->GetBitmap(CSkinImage::ColourPlane), x, y);
    SkinDrawing::Copy(dc, image, x, y);
}

void CInstallerPage::DrawLogo(HDC dc) const
{
    CSkinImage* logo = SkinDrawing::Image(Ui::Resources(), kOperatorLogo);
    if (!logo)
        return;
    const int width = SkinDrawing::UnitWidth(logo);
    // The logo is centred horizontally and placed 108 units above the bottom: a 200-unit logo on a
    // 500-unit page lands at x 150.
    DrawComposed(dc, kOperatorLogo, Width() / 2 - width / 2, Height() - 108);
}

int CInstallerPage::Width() const { return SkinDrawing::UnitWidth(m_background); }

int CInstallerPage::Height() const { return SkinDrawing::UnitHeight(m_background); }

HWND CInstallerPage::CreatePage(HWND parent, int runMode)
{
    // The run mode is set first because CreateNavigationButtons reads it back to decide whether to
    // make Next.
    Wizard::SetRunMode(runMode);
    CWindow::RegisterPageClass();
    // The background has to be loaded before the window, since Width and Height come from its
    // size.
    m_background = SkinDrawing::Image(Ui::Resources(), PageBackground);
    Placement::Create(0, kPageClassName, ApplicationName().c_str(), WS_POPUP | WS_CLIPSIBLINGS, 100, 100, Width(),
                      Height(), parent, nullptr, this);
    if (m_hwnd)
    {
        ::SetWindowLongPtrW(m_hwnd, GWL_EXSTYLE, WS_EX_CONTROLPARENT);
    }
    else
    {
        // A failed window is only reported to the debugger. CreateNavigationButtons then returns
        // early, and the null handle is returned.
        wchar_t diagnostic[128];
        std::swprintf(diagnostic, 128, L"CInstallerPage::CreatePage() failed: GetLastError returned %u\n",
                      static_cast<unsigned>(::GetLastError()));
        ::OutputDebugStringW(diagnostic);
    }
    ApplyLayout();
    RefreshFonts();
    CreateNavigationButtons();
    m_applicationIcon = SkinDrawing::Image(Ui::Resources(), ApplicationIcon);
    // The alert is made once and kept across later CreatePage calls.
    if (!m_alert)
        m_alert = std::make_unique<CAlertDialog>();
    return m_hwnd;
}

void CInstallerPage::RefreshFonts()
{
    const FontState& fonts = ProcessFonts();
    m_titleFont.Reset(MakeFont(fonts, 17));
    m_largeFont.Reset(MakeFont(fonts, 19));
    m_normalFont.Reset(MakeFont(fonts, 15));
    m_smallFont.Reset(MakeFont(fonts, fonts.useSystemFont ? 14 : 12));
    m_linkFont.Reset(MakeFont(fonts, 15, true));
    if (m_hwnd && fonts.useSystemFont)
        ::SendMessageW(m_hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_normalFont.Get()), FALSE);
}

void CInstallerPage::CreateNavigationButtons()
{
    if (!m_hwnd)
        return;
    const RECT client = ClientUnits();
    const int w = client.right;
    const int h = client.bottom;
    // Next exists only in the install mode and starts disabled; InstallCompletePage, for one,
    // enables it. On a 500 by 400 client, Next spans 375 to 425 and Cancel spans 430 to 480, both
    // 50 tall and ending 3 above the bottom.
    if (Wizard::RunMode() == kInstallMode)
    {
        m_next = std::make_unique<CBigButton>(this, NextButton);
        m_next->Create(this, RECT{w - 125, h - 53, w - 75, h - 3}, NextButton, Ui::Instance(), L"");
        const bool mirrored = Ui::RightToLeft();
        m_next->SetIcon(mirrored ? NextIconMirrored : NextIcon);
        m_next->SetIconForState(CBigButton::Disabled, mirrored ? NextIconMirroredDisabled : NextIconDisabled);
        m_next->SetParentBackground(m_background, true);
        m_next->SetTooltip(Text(NextTooltip));
        m_next->SetState(CBigButton::Disabled);
    }
    m_cancel = std::make_unique<CBigButton>(this, CancelButton);
    m_cancel->Create(this, RECT{w - 70, h - 53, w - 20, h - 3}, CancelButton, Ui::Instance(), L"");
    m_cancel->SetIcon(CancelIcon);
    m_cancel->SetIconForState(CBigButton::Disabled, CancelIconDisabled);
    m_cancel->SetParentBackground(m_background, true);
    m_cancel->SetTooltip(Text(CancelTooltip));

    m_close = std::make_unique<CStyledButton>(this, CloseButton);
    // Close takes the 52 units at the right edge, and minimise the 26 units to its left.
    m_close->Create(this, RECT{w - 52, 0, w, 0}, CloseButton, Ui::Instance(), L"");
    m_close->SetStyle(CStyledButton::PageClose);
    m_close->SetTooltipTextById(CloseTooltip);

    m_minimise = std::make_unique<CStyledButton>(this, MinimiseButton);
    m_minimise->Create(this, RECT{w - 78, 0, w - 52, 0}, MinimiseButton, Ui::Instance(), L"");
    m_minimise->SetStyle(CStyledButton::PageMinimise);
    m_minimise->SetTooltipTextById(MinimiseTooltip);
    AfterCreateControls();
}

void CInstallerPage::DisableCancel()
{
    if (m_cancel)
        m_cancel->SetState(CBigButton::Disabled);
}

void CInstallerPage::EnableCancel()
{
    if (m_cancel)
        m_cancel->SetState(CBigButton::Normal);
}

int CInstallerPage::OnLButtonDown(int, int) { return 1; }

void CInstallerPage::Update()
{
    if (m_hwnd)
        ::UpdateWindow(m_hwnd);
}

void CInstallerPage::HidePage()
{
    if (m_hwnd)
        ::ShowWindow(m_hwnd, SW_HIDE);
    m_visible = false;
    // Tab on the hidden progress page passes on to the page shown last.
    if (IsProgressPage())
        m_keyForward = true;
}

void CInstallerPage::ShowPage(int x, int y)
{
    // An unattended page is never shown. It posts Next to itself so the wizard moves on, and it
    // still counts as visible.
    if (m_unattended)
    {
        PostNext();
        m_visible = true;
        return;
    }
    // The page moves only when both coordinates are non-zero, so (0, y) or (x, 0) keeps its
    // position.
    if (x != 0 && y != 0)
        Move(x, y);
    if (m_hwnd)
    {
        TabOrder::Arrange(m_hwnd);
        ::ShowWindow(m_hwnd, SW_SHOW);
        ::SetFocus(m_hwnd);
    }
    m_visible = true;
    // A screen reader says the heading of a page that comes up.
    Announce(EVENT_SYSTEM_DIALOGSTART);
}

void CInstallerPage::SetTitle(std::wstring title)
{
    // A screen reader is told of the new title only when it differs, the page is visible and the
    // run is not unattended.
    const bool changed = title != m_title;
    m_title = std::move(title);
    if (changed && m_visible && !m_unattended)
        Announce(EVENT_OBJECT_NAMECHANGE);
}

AccessibleFacts CInstallerPage::Describe(long) const
{
    // Without a title, the application name serves as the name and there is no description. With a
    // title, the application name becomes the description.
    AccessibleFacts facts = Facts(ROLE_SYSTEM_DIALOG, m_title.empty() ? ApplicationName() : m_title);
    if (!m_title.empty())
        facts.description = ApplicationName();
    return facts;
}

bool CInstallerPage::OnSysKeyUp(WPARAM key, LPARAM)
{
    // Alt with an arrow would otherwise step the system menu.
    return key == VK_LEFT || key == VK_RIGHT;
}

void CInstallerPage::PostNext()
{
    // The posted Next passes through WindowProc, so it is dropped while the page window is
    // disabled.
    if (m_hwnd)
        ::PostMessageW(m_hwnd, WM_COMMAND, Next, 0);
}

void CInstallerPage::Paint(HDC dc)
{
    const RECT client = ClientUnits();
    if (m_background)
        SkinDrawing::Copy(dc, m_background, 0, 0);

    ::SetTextColor(dc, SkinColours::CaptionText());
    {
        CSelectObject font(dc, m_smallFont.Get());
        RECT title{kTitleAt.x, kTitleAt.y, client.right, client.bottom};
        ::DrawTextW(dc, m_title.c_str(), -1, &title, DT_NOPREFIX);
        CStepIndicator* steps = Wizard::Steps();
        // The step indicator shares the title's small font and is right-aligned 10 units from the
        // edge.
        if (steps && m_showSteps)
            steps->Draw(dc, client.right - steps->Width() - 10, kStepsTop);
    }
    if (m_applicationIcon && m_background)
    {
        const int iconWidth = SkinDrawing::UnitWidth(m_applicationIcon);
        // The icon is composed into the background image itself as well as copied to the device
        // context.
        SkinDrawing::ComposeOver(m_applicationIcon, m_background->GetBitmap(CSkinImage::ColourPlane),
                                 Ui::RightToLeft() ? client.right - iconWidth - 5 : kApplicationIconAt.x,
                                 kApplicationIconAt.y);
        SkinDrawing::Copy(dc, m_applicationIcon, kApplicationIconAt.x, kApplicationIconAt.y);
    }
    {
        CSelectObject font(dc, m_titleFont.Get());
        RECT caption = kCaptionRect;
        const std::wstring name = ApplicationName();
        ::DrawTextW(dc, name.c_str(), -1, &caption, DT_NOPREFIX | DT_SINGLELINE | DT_END_ELLIPSIS);
    }
    ::SetTextColor(dc, SkinColours::Text());
}

void CInstallerPage::OnDrawItem(const DRAWITEMSTRUCT&) {}

void CInstallerPage::OnCreate() {}

bool CInstallerPage::AfterCreateControls() { return false; }

void CInstallerPage::OnCommand(WPARAM wParam, LPARAM)
{
    IWizard* wizard = Wizard::Navigator();
    int command = LOWORD(wParam);
    switch (command)
    {
    case MinimiseButton:
    case CloseButton:
    case NextButton:
    case CancelButton:
        // Button identifiers act only on a real click; any other notification from those buttons
        // stops here.
        if (!IsButtonClick(wParam))
            return;
        break;
    default:
        break;
    }
    // The buttons are mapped onto the keyboard commands so both take one path. On the progress
    // page the close button becomes Cancel, so it asks for confirmation as well.
    if (command == NextButton)
        command = Next;
    else if (command == CancelButton)
        command = Cancel;
    else if (command == CloseButton && IsProgressPage())
        command = Cancel;

    switch (command)
    {
    case MinimiseButton:
        // Minimising hides the page and remembers it, and WM_ACTIVATEAPP restores it when the
        // setup is activated again.
        Wizard::SetMinimisedPage(m_hwnd);
        ::ShowWindow(m_hwnd, SW_HIDE);
        break;
    case CloseButton:
        if (wizard)
            wizard->CloseWizard();
        break;
    case Next:
        if (!wizard)
            break;
        if (IsInterruptionPage())
            wizard->RestartWizard();
        else
            wizard->NextPage();
        break;
    case Back:
        if (wizard)
            wizard->PreviousPage();
        break;
    case Cancel:
        if (!IsProgressPage())
        {
            if (wizard)
                wizard->CloseWizard();
            break;
        }
        // A declined question leaves the run going, and so does an unattended one, where Ask
        // answers 0. Once cancelling is confirmed, m_busy turns on the wait cursor and Cancel is
        // disabled before the run is told to stop.
        if (!ConfirmCancel())
            break;
        m_busy = true;
        DisableCancel();
        if (wizard)
            wizard->CancelRun();
        break;
    default:
        break;
    }
}

int CInstallerPage::Ask(const std::wstring& text, unsigned kind)
{
    // Nothing is shown and 0 is returned, which matches none of the alert's button identifiers.
    if (m_unattended || !m_alert)
        return 0;
    return m_alert->RunModal(m_hwnd, text, ApplicationName(), kind);
}

// MB_DEFBUTTON2 makes the second button of the yes-no set, No, the default, so Enter alone does
// not cancel the run.
bool CInstallerPage::ConfirmCancel() { return Ask(Text(kCancelQuestion), kYesNoAlert | MB_DEFBUTTON2) == IDYES; }

void CInstallerPage::DismissAlert()
{
    // The posted IDCANCEL becomes the alert's answer and ends its loop. Without an alert window,
    // nothing is sent.
    if (m_alert && m_alert->Handle())
        ::PostMessageW(m_alert->Handle(), WM_COMMAND, IDCANCEL, 0);
}

void CInstallerPage::OnPaintMessage()
{
    PAINTSTRUCT paint;
    const HDC dc = ::BeginPaint(m_hwnd, &paint);
    ::SetBkMode(dc, TRANSPARENT);
    {
        // The scaling and the default font are undone when this block ends, before EndPaint.
        CScaledDc mapped(dc, Scale());
        CSelectObject font(dc, m_normalFont.Get());
        Paint(dc);
    }
    ::EndPaint(m_hwnd, &paint);
}

LRESULT CInstallerPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_CREATE:
        OnCreate();
        return 0;
    case WM_PAINT:
        OnPaintMessage();
        return 0;
    case WM_CLOSE:
        if (IWizard* wizard = Wizard::Navigator())
            wizard->CloseWizard();
        return 0;
    case WM_MOVE:
        return 0;
    // WM_PAINT draws the background image itself, so erasing is reported as done without doing it.
    case WM_ERASEBKGND:
        return 1;
    case WM_ACTIVATEAPP:
        // Back to the setup: the minimised page shows again. Switching away
        // leaves it minimised.
        if (const HWND page = wParam ? Wizard::MinimisedPage() : nullptr)
        {
            Wizard::SetMinimisedPage(nullptr);
            ::ShowWindow(page, SW_RESTORE);
        }
        return 0;
    case WM_SETCURSOR:
        if (m_busy)
        {
            ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
            return 0;
        }
        break;
    case WM_DRAWITEM:
        OnDrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return 0;
    case WM_NCHITTEST:
    {
        RECT window{};
        ::GetWindowRect(m_hwnd, &window);
        // The cursor's y is read as a signed short so positions above the primary screen stay
        // negative. The top kDragBand units drag the page: with the window top at 100, a y of 120
        // at scale 1 is 20 units and gives HTCAPTION.
        const int y = static_cast<short>(HIWORD(lParam));
        return Scale().Units(y - window.top) > kDragBand ? HTCLIENT : HTCAPTION;
    }
    case WM_KEYUP:
        // Tab released on the progress page after it was hidden hands the focus to the page shown
        // last.
        if (wParam == VK_TAB && IsProgressPage() && m_keyForward)
            if (IWizard* wizard = Wizard::Navigator())
                wizard->ActivateLastPage();
        break;
    case WM_SYSKEYUP:
        if (OnSysKeyUp(wParam, lParam))
            return 0;
        break;
    case WM_COMMAND:
        // Commands are ignored while the page is disabled, as it is while an alert runs over it.
        if (::IsWindowEnabled(m_hwnd))
            OnCommand(wParam, lParam);
        return 0;
    case WM_LBUTTONDOWN:
    {
        const POINT at = Placement::MousePoint(m_hwnd, lParam);
        OnLButtonDown(at.x, at.y);
    }
        return 0;
    default:
        break;
    }
    return ::DefWindowProcW(m_hwnd, message, wParam, lParam);
}
