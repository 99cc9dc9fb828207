/*
 * Shows a modal skinned alert and returns the identifier of the button that ended it. RunModal
 * refreshes the fonts, measures the message to size the popup and then creates it. OnCreate builds
 * the buttons from the kind's set and focuses the default one, and OnCommand records the answer
 * and ends the nested loop. PaintContent reuses the message rectangle measured in RunModal, and
 * the warning icon is blended onto the frame's background at each resize before painting copies
 * it.
 */
#include "ui/AlertDialog.h"

#include "controls/BigButton.h"
#include "resources/Fonts.h"
#include "resources/Resources.h"
#include "resources/SkinImage.h"
#include "ui/AlertButtons.h"
#include "window/SkinDrawing.h"
#include "window/Placement.h"

#include <oleacc.h>

namespace
{
constexpr int kTextLeft = 78;
constexpr int kTextRight = 321;
constexpr int kHeightBelowText = 90;
constexpr int kButtonSize = 50;
constexpr int kButtonBottomGap = 2;
constexpr POINT kWarningIconAt{29, 54};
constexpr long kWarningIcon = 728;
} // namespace

CAlertDialog::CAlertDialog() { CreateFonts(); }

CAlertDialog::~CAlertDialog() { DestroyControls(); }

void CAlertDialog::DestroyControls() { m_buttons.clear(); }

void CAlertDialog::CreateFonts()
{
    const FontState& fonts = ProcessFonts();
    LOGFONTW title = FontDescription(fonts.useSystemFont, fonts.skinFace, 17);
    LOGFONTW body = FontDescription(fonts.useSystemFont, fonts.skinFace, 15);
    m_titleFont.Reset(::CreateFontIndirectW(&title));
    m_bodyFont.Reset(::CreateFontIndirectW(&body));
}

int CAlertDialog::RunModal(HWND owner, const std::wstring& text, const std::wstring& caption, unsigned kind)
{
    // The language, and with it the font, may have been chosen after this
    // object was made.
    CreateFonts();
    m_text = text;
    m_kind = kind;
    // Reset on each run, so a popup that fails to open, or an IDOK with no alert button focused,
    // answers IDCANCEL rather than an earlier result.
    m_result = IDCANCEL;

    // The text is measured before the popup exists because the height depends on it: its bottom
    // plus kHeightBelowText leaves room for the button row.
    m_textRect = MessageRect(m_bodyFont.Get(), m_text, kTextLeft, kTextRight, Placement::ScaleForNew(owner));
    if (CreatePopup(owner, kAlertClassName, caption, m_textRect.bottom + kHeightBelowText))
    {
        Announce(EVENT_SYSTEM_ALERT);
        RunLoop(owner);
    }
    return m_result;
}

void CAlertDialog::OnCreate()
{
    CResources* resources = Ui::Resources();
    m_warningIcon = SkinDrawing::Image(resources, kWarningIcon);

    const RECT client = ClientUnits();
    const std::vector<AlertButton> set = AlertButtonSet(m_kind);
    const std::vector<int> lefts = AlertButtonLefts(set.size(), kButtonSize);
    // The row sits kButtonBottomGap above the client bottom, and AlertButtonLefts right-aligns the
    // 50-unit buttons so they end at 330.
    const int top = client.bottom - kButtonBottomGap - kButtonSize;
    for (size_t i = 0; i < set.size(); ++i)
    {
        auto button = std::make_unique<CBigButton>(this, set[i].id);
        const RECT rect{lefts[i], top, lefts[i] + kButtonSize, top + kButtonSize};
        button->Create(this, rect, set[i].id, Ui::Instance(), L"");
        button->SetIcon(set[i].icon);
        // The faces' rounded corners show the plain button band beneath.
        button->SetParentBackground(Frame().BottomBand(), false);
        std::wstring tooltip;
        if (resources)
            resources->GetText(set[i].tooltipText, tooltip);
        button->SetTooltip(tooltip);
        button->SetState(CBigButton::Normal);
        m_buttons.push_back(std::move(button));
    }

    CreateCloseButton(kCloseButtonId);
    // Enter answers the button with the focus, so the default one starts
    // with it.
    const int defaultButton = AlertDefaultButton(m_kind);
    for (const auto& button : m_buttons)
        if (::GetDlgCtrlID(button->Handle()) == defaultButton)
            ::SetFocus(button->Handle());
}

void CAlertDialog::OnSize(int width, int height)
{
    CSkinnedPopup::OnSize(width, height);
    if (m_warningIcon && Frame().Background())
        SkinDrawing::ComposeOver(m_warningIcon, Frame().Background(), kWarningIconAt.x, kWarningIconAt.y);
}

void CAlertDialog::PaintContent(HDC dc)
{
    if (m_warningIcon)
        SkinDrawing::Copy(dc, m_warningIcon, kWarningIconAt.x, kWarningIconAt.y);
    PaintMessage(dc, m_bodyFont.Get(), m_text, m_textRect);
}

void CAlertDialog::OnCommand(WPARAM wParam)
{
    const int id = LOWORD(wParam);
    // Any IDOK command takes the answer of the alert button holding the focus. If the focus is on
    // no alert button of this window, the answer stays as it was.
    if (id == IDOK)
    {
        // Enter: the answer of the button that has the focus.
        const HWND focus = ::GetFocus();
        if (focus && ::GetParent(focus) == m_hwnd && IsAlertButton(::GetDlgCtrlID(focus)))
            m_result = ::GetDlgCtrlID(focus);
    }
    else
    {
        // Every other identifier becomes the answer as it is, including kCloseButtonId and the
        // IDCANCEL that CInstallerPage::DismissAlert posts.
        m_result = id;
    }
    EndModal();
}

AccessibleFacts CAlertDialog::Describe(long item) const
{
    AccessibleFacts facts = CSkinnedPopup::Describe(item);
    facts.role = ROLE_SYSTEM_ALERT;
    facts.description = m_text;
    return facts;
}
