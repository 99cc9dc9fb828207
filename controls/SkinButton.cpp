/*
 * Drives a skinned push button through a state number: mouse, focus and key messages ask the
 * derived class which state each event leads to, and SetState records it with the one before,
 * enables or disables the window and looks up the face and icon mapped to it. Painting lays icon
 * over face and face over the parent's background, then stretches the face into the window. Clicks
 * reach the parent as WM_COMMAND, sent synchronously.
 */
#include "controls/SkinButton.h"

#include "resources/SkinImage.h"
#include "window/SkinDrawing.h"
#include "window/Placement.h"
#include "window/ScaledPaint.h"

#include <oleacc.h>

namespace
{
const wchar_t kClassName[] = L"VButton";
constexpr DWORD kButtonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW;
constexpr UINT kSelectKey = 0x29;

// The image with this identifier, or `current` when the table has none.
CSkinImage* LookUpOr(long id, CSkinImage* current)
{
    CSkinImage* found = SkinDrawing::Image(Ui::Resources(), id);
    return found ? found : current;
}

// Zero when the map has no entry for the state.
long IdFor(const std::map<int, long>& map, int state)
{
    const auto it = map.find(state);
    return it == map.end() ? 0 : it->second;
}

bool IsPressKey(WPARAM key) { return key == VK_RETURN || key == VK_SPACE || key == kSelectKey; }
} // namespace

CSkinButton::CSkinButton(CWindow* parent, int controlId, States states)
    : m_parent(parent), m_controlId(controlId), m_state(states.initial), m_previousState(states.initial),
      m_states(states)
{
}

CSkinButton::~CSkinButton()
{
    if (m_hwnd && ::IsWindow(m_hwnd))
        ::DestroyWindow(m_hwnd);
}

long CSkinButton::FaceId(int state) const { return IdFor(m_faces, state); }

void CSkinButton::SetFaceForState(int state, long imageId)
{
    m_faces[state] = imageId;
    SkinDrawing::Image(Ui::Resources(), imageId); // decoded now, not at the first paint
}

// Registers the class on each call before creating. The control id is cut to its low 16 bits as
// the window's id, the same value Notify sends, and `parent` replaces the one given to the
// constructor.
bool CSkinButton::Create(CWindow* parent, const RECT& rect, int controlId, HINSTANCE instance,
                         const std::wstring& text)
{
    BeforeCreate();
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = &CWindow::RoutingProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kClassName;
    ::RegisterClassExW(&windowClass);
    m_parent = parent;
    Placement::Create(0, kClassName, text.c_str(), kButtonStyle, rect.left, rect.top, rect.right - rect.left,
                      rect.bottom - rect.top, parent ? parent->Handle() : nullptr,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(static_cast<WORD>(controlId))), this);
    m_createdAt = POINT{rect.left, rect.top};
    return false;
}

void CSkinButton::LookUpImages()
{
    m_face = LookUpOr(IdFor(m_faces, m_state), m_face);
    m_icon = LookUpOr(IdFor(m_icons, m_state), m_icon);
}

// Passing `back` swaps current and previous, so two backs in a row return to where they began:
// after focus 1 then hover 2, back gives current 1 and previous 2. Any other state pushes the
// current one into previous. The tooltip is set again from its own text and the window invalidated
// without erasing.
void CSkinButton::SetState(int state)
{
    if (state == m_state)
        return;
    if (state == m_states.back)
    {
        std::swap(m_state, m_previousState);
        if (m_hwnd)
            ::EnableWindow(m_hwnd, TRUE);
    }
    else
    {
        m_previousState = m_state;
        m_state = state;
        if (m_hwnd)
            ::EnableWindow(m_hwnd, state != m_states.disabled);
    }
    LookUpImages();
    if (m_hwnd)
    {
        SetTooltip(std::wstring(m_tooltipText));
        ::InvalidateRect(m_hwnd, nullptr, FALSE);
    }
}

// The face is first laid over the parent's background at the button's place: centred on the
// background unless m_useOffset asks for the real offset from the parent window in units. For a
// 200-unit background and a 50-unit button the centred x is 75. The icon likewise gets the face
// beneath it at its centred place, halving the leftover width and height.
void CSkinButton::PaintInto(HDC dc, int width, int height, bool keepUnmirrored)
{
    if (!m_face)
        return;
    if (m_parentBackground)
    {
        int x = SkinDrawing::UnitWidth(m_parentBackground) / 2 - width / 2;
        int y = SkinDrawing::UnitHeight(m_parentBackground) / 2 - height / 2;
        if (m_useOffset && m_parent && m_parent->Handle())
        {
            RECT mine{}, theirs{};
            ::GetWindowRect(m_hwnd, &mine);
            ::GetWindowRect(m_parent->Handle(), &theirs);
            const CDisplayScale scale = Scale();
            x = scale.Units(mine.left - theirs.left);
            y = scale.Units(mine.top - theirs.top);
        }
        SkinDrawing::ComposeOver(m_face, m_parentBackground->GetBitmap(CSkinImage::ColourPlane), x, y);
    }
    int iconX = 0, iconY = 0;
    if (m_icon)
    {
        iconX = (width - SkinDrawing::UnitWidth(m_icon)) >> 1;
        iconY = (height - SkinDrawing::UnitHeight(m_icon)) >> 1;
        SkinDrawing::ComposeOver(m_icon, m_face->GetBitmap(CSkinImage::ColourPlane), iconX, iconY);
    }
    // With keepUnmirrored in a right-to-left layout, NOMIRRORBITMAP keeps the face as drawn rather
    // than flipped by the mirrored device context.
    if (keepUnmirrored && Ui::RightToLeft())
        SkinDrawing::StretchPart(dc, m_face, -1, 0, width, height, RECT{0, 0, width, height},
                                 SRCCOPY | NOMIRRORBITMAP);
    else
        SkinDrawing::StretchPart(dc, m_face, 0, 0, width, height, RECT{0, 0, width, height});
    if (!m_icon)
        return;
    // Icons keep their drawn direction too: a check mark or the left arrow
    // the skin gives for right-to-left layout must not be turned round.
    const int iconWidth = SkinDrawing::UnitWidth(m_icon);
    const int iconHeight = SkinDrawing::UnitHeight(m_icon);
    if (keepUnmirrored && Ui::RightToLeft())
        SkinDrawing::StretchPart(dc, m_icon, iconX - 1, iconY, iconWidth, iconHeight,
                                 RECT{0, 0, iconWidth, iconHeight}, SRCCOPY | NOMIRRORBITMAP);
    else
        SkinDrawing::Copy(dc, m_icon, iconX, iconY);
}

// Pixel sizes become units for the scaled device context; keepUnmirrored is false, so the item
// follows the context's own mirroring.
void CSkinButton::DrawInto(const DRAWITEMSTRUCT& item)
{
    const CDisplayScale scale = Scale();
    CScaledDc mapped(item.hDC, scale);
    PaintInto(item.hDC, scale.Units(item.rcItem.right - item.rcItem.left),
              scale.Units(item.rcItem.bottom - item.rcItem.top), false);
}

void CSkinButton::RepaintNow()
{
    CScaledPaint paint(m_hwnd, Scale());
    const RECT client = ClientUnits();
    PaintInto(paint.Dc(), client.right, client.bottom, true);
}

// Sent, so the parent acts before the button's handler returns; the code travels in the high word,
// where IsButtonClick looks.
void CSkinButton::Notify(WORD code)
{
    ::SendMessageW(::GetParent(m_hwnd), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(m_controlId), code),
                   reinterpret_cast<LPARAM>(m_hwnd));
}

LRESULT CSkinButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    // OnCreate runs, then DefWindowProcW still handles WM_CREATE.
    case WM_CREATE:
        OnCreate();
        break;
    case WM_SETFOCUS:
        m_focused = true;
        SetState(FocusState());
        return 0;
    case WM_KILLFOCUS:
        m_focused = false;
        SetState(BlurState());
        return 0;
    case WM_MOUSEMOVE:
        // Leave tracking is requested once per entry; WM_MOUSELEAVE clears the flag so the next
        // move requests it again.
        if (!m_mouseTracked)
        {
            m_mouseTracked = true;
            TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, m_hwnd, 0};
            ::TrackMouseEvent(&track);
            ::InvalidateRect(m_hwnd, nullptr, TRUE);
        }
        // wParam holds the mouse-key flags: only while the left button alone is down does the
        // pressed look stay; any other combination shows hover.
        if (wParam != MK_LBUTTON)
            SetState(HoverState());
        return 0;
    case WM_MOUSELEAVE:
        SetState(LeaveState());
        m_mouseTracked = false;
        return 0;
    case WM_LBUTTONDOWN:
        SetState(PressState());
        return 0;
    // Release returns to the state before the press and notifies with WM_LBUTTONUP as the code,
    // one of the two forms IsButtonClick accepts.
    case WM_LBUTTONUP:
        SetState(m_states.back);
        Notify(static_cast<WORD>(WM_LBUTTONUP));
        return 0;
    case WM_KEYDOWN:
        if (IsPressKey(wParam))
            SetState(PressState());
        RepaintNow();
        return 0;
    // Each press key shows a release, but only Space sends the click.
    case WM_KEYUP:
        if (IsPressKey(wParam))
            SetState(ReleaseKeyState());
        if (wParam == VK_SPACE)
            Notify(0);
        RepaintNow();
        return 0;
    case WM_PAINT:
        RepaintNow();
        return 0;
    // Swallowed without DefWindowProcW.
    case WM_MOVE:
    case WM_SYSKEYUP:
        return 0;
    default:
        break;
    }
    return ::DefWindowProcW(m_hwnd, message, wParam, lParam);
}

// The caption, up to 255 characters, gives both the spoken name and the keyboard shortcut.
AccessibleFacts CSkinButton::Describe(long) const
{
    wchar_t caption[256] = {};
    if (m_hwnd)
        ::GetWindowTextW(m_hwnd, caption, 256);
    AccessibleFacts facts = Facts(ROLE_SYSTEM_PUSHBUTTON, AccessibleText::Spoken(caption));
    facts.shortcut = AccessibleText::Shortcut(caption);
    facts.defaultAction = L"Press";
    return facts;
}

// Only the button itself (item 0) has an action, and only while enabled; it notifies with code 0,
// as a key release does.
bool CSkinButton::DoDefaultAction(long item)
{
    if (item != 0 || !m_hwnd || !::IsWindowEnabled(m_hwnd))
        return false;
    Notify(0);
    return true;
}
