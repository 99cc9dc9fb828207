/*
 * Runs a skinned vertical scroll bar as its own window class: Create registers the class, fetches
 * the skin images and lays out, and WindowProc routes size, paint, mouse, timer, capture and SBM_
 * messages to the handlers. Layout turns the client size, range and page step into a thumb height
 * and prebuilt track and thumb bitmaps, and PlaceThumb turns the position into the thumb's top.
 * Mouse capture is shared state: m_capture records whether it is held for hovering, dragging or
 * repeating, Hold and Let keep it in step with the system, and WM_CAPTURECHANGED ends whatever was
 * running when another window takes it. Position changes from the mouse and from the scroll
 * messages are posted to the notify window.
 */
#include "controls/ScrollBar.h"

#include "controls/ControlClass.h"
#include "resources/SkinImage.h"
#include "window/Canvas.h"
#include "window/SkinDrawing.h"
#include "window/Placement.h"
#include "window/ScaledPaint.h"

#include <oleacc.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>

namespace
{
const wchar_t kClassName[] = L"VScrollBarClass";
// Identifier of the one timer that drives held arrow and track clicks; WM_TIMER with any other
// identifier goes on to DefWindowProcW.
constexpr UINT_PTR kRepeatTimer = 1;

constexpr long kTrackImage = 759;
constexpr long kUpArrowImages[] = {976, 978, 980};   // normal, hovered, pressed
constexpr long kDownArrowImages[] = {970, 972, 974}; // normal, hovered, pressed
// Top, grip, filling and bottom of each thumb colour: white, blue, grey.
constexpr long kThumbImages[3][4] = {{785, 782, 779, 776}, {783, 780, 777, 774}, {784, 781, 778, 775}};

int Width(const CSkinImage* image) { return SkinDrawing::UnitWidth(image); }
int Height(const CSkinImage* image) { return SkinDrawing::UnitHeight(image); }

bool Contains(const RECT& rect, POINT point) { return ::PtInRect(&rect, point) != FALSE; }

// Gives the arrow the look `lookInside` while the point is over it and the normal look otherwise,
// so moving or releasing off an arrow resets it.
int ArrowLookAt(const RECT& arrow, POINT point, int lookInside)
{
    return Contains(arrow, point) ? lookInside : CScrollBar::ArrowNormal;
}

void Fill(HDC dc, const RECT& rect, int stockBrush)
{
    ::FillRect(dc, &rect, static_cast<HBRUSH>(::GetStockObject(stockBrush)));
}
} // namespace

CScrollBar::~CScrollBar()
{
    if (m_hwnd && ::IsWindow(m_hwnd))
        ::DestroyWindow(m_hwnd);
}

// The window is placed first in its siblings' z-order. The up arrow's rectangle is fixed at the
// top-left with its image's size, while the down arrow depends on the height and is placed by
// Layout.
bool CScrollBar::Create(HWND parent, HWND notifyWindow, const RECT& rect, int controlId, HINSTANCE instance, bool)
{
    ControlClass::Register(kClassName, instance, ControlClass::Cursor::Arrow);
    m_notify = notifyWindow;
    m_hwnd = Placement::Create(0, kClassName, L"VScrollBar", WS_CHILD | WS_VISIBLE, rect.left, rect.top,
                               rect.right - rect.left, rect.bottom - rect.top, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(controlId)), this);
    if (!m_hwnd)
        return false;
    ::SetWindowPos(m_hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    FetchImages();
    m_upArrow = RECT{0, 0, Width(m_upImages[ArrowNormal]), Height(m_upImages[ArrowNormal])};
    Layout();
    return true;
}

// Looks up every image again, so after a theme or scale change the pointers refer to the current
// skin; a missing image leaves its slot null, which Layout checks before building the track and
// thumbs.
void CScrollBar::FetchImages()
{
    m_trackImage = SkinDrawing::Image(Ui::Resources(), kTrackImage);
    for (int look = ArrowNormal; look <= ArrowPressed; ++look)
    {
        m_upImages[look] = SkinDrawing::Image(Ui::Resources(), kUpArrowImages[look]);
        m_downImages[look] = SkinDrawing::Image(Ui::Resources(), kDownArrowImages[look]);
    }
    const HBITMAP track = m_trackImage ? m_trackImage->GetBitmap(CSkinImage::ColourPlane) : nullptr;
    for (int colour = White; colour < ThumbColourCount; ++colour)
    {
        CSkinImage** slots[] = {&m_pieces[colour].top, &m_pieces[colour].grip, &m_pieces[colour].filling,
                                &m_pieces[colour].bottom};
        for (int piece = 0; piece < 4; ++piece)
        {
            CSkinImage* image = SkinDrawing::Image(Ui::Resources(), kThumbImages[colour][piece]);
            *slots[piece] = image;
            // The pieces are laid over the track once; the thumb is built
            // from these composites at every layout.
            if (image && track)
                SkinDrawing::ComposeOver(image, track, 0, 0);
        }
    }
}

void CScrollBar::OnThemeChanged()
{
    FetchImages();
    Layout();
}

// When the track or any thumb piece is missing, or page step plus span is zero, the thumb spans
// the whole height and the track and thumb bitmaps are not rebuilt. Otherwise the thumb's share is
// page / (page + span): page 10 over range 0..100 on a 200-unit bar gives floor(200 × 10 / 110) =
// 18. A height below the white pieces' minimum, or above the bar, becomes that minimum.
void CScrollBar::Layout()
{
    const RECT client = ClientUnits();
    m_width = client.right - client.left;
    m_height = client.bottom - client.top;
    m_thumbHeight = m_height;
    const CSkinImage* down = m_downImages[ArrowNormal];
    m_downArrow = RECT{0, m_height - Height(down), Width(down), m_height};

    bool piecesComplete = m_trackImage != nullptr;
    for (const ThumbPieces& pieces : m_pieces)
        piecesComplete = piecesComplete && pieces.Complete();
    if (piecesComplete && m_pageStep + Span() != 0)
    {
        const double ratio = static_cast<double>(m_pageStep) / static_cast<double>(m_pageStep + Span());
        CCanvas track(nullptr, m_width, m_height, SkinDrawing::ImageScale());
        SkinDrawing::Stretch(track.Dc(), m_trackImage, 0, 0, m_width, m_height);
        m_track = track.TakeBitmap();
        m_thumbHeight = static_cast<int>(std::floor(m_height * ratio));
        const int shortest = m_pieces[White].MinimumHeight();
        if (m_thumbHeight < shortest || m_thumbHeight > m_height)
            m_thumbHeight = shortest;
        // All three looks are assembled at the same height, so a change of look in Paint only
        // picks another bitmap.
        m_thumbs[ThumbNormal] = AssembleThumb(m_pieces[White], m_width, m_thumbHeight);
        m_thumbs[ThumbDragged] = AssembleThumb(m_pieces[Blue], m_width, m_thumbHeight);
        m_thumbs[ThumbHovered] = AssembleThumb(m_pieces[Grey], m_width, m_thumbHeight);
    }
    PlaceThumb();
}

// The current position goes through SetPosNotify again so that it is clamped into the new range,
// and the notify window hears of the result even when it did not move.
void CScrollBar::SetRange(int minimum, int maximum)
{
    m_minimum = minimum;
    m_maximum = minimum < maximum ? maximum : minimum + 1;
    Layout();
    SetPosNotify(m_position, SB_THUMBPOSITION);
}

// The page step sets the thumb's height, hence the full Layout, and is also what one track click
// moves.
void CScrollBar::SetPageStep(int step)
{
    m_pageStep = step;
    Layout();
}

// Maps the position linearly onto the travel left between the two margins: on a 200-unit bar with
// an 18-unit thumb, travel is 200 − 18 − 20 = 162, so position 50 of 0..100 puts the top at
// floor(50 × 162 / 100 + 10) = 91.
void CScrollBar::PlaceThumb()
{
    const double travel = m_height - m_thumbHeight - 2 * kThumbMargin;
    m_thumbTop = static_cast<int>(std::floor((m_position - m_minimum) * travel / Span() + kThumbMargin));
}

// Posts nothing; callers that must tell the owner use SetPosNotify or Notify after it. The repaint
// is left to invalidation, without erasing.
void CScrollBar::SetPos(int position)
{
    m_position = std::clamp(position, m_minimum, m_maximum);
    PlaceThumb();
    Invalidate(false);
}

void CScrollBar::SetPosNotify(int position, WORD code)
{
    SetPos(position);
    Notify(code);
}

// Posted, so the owner handles it after the current message; only the low 16 bits of the position
// fit in wParam, and lParam carries this bar's handle.
void CScrollBar::Notify(WORD code)
{
    if (m_notify)
        ::PostMessageW(m_notify, WM_VSCROLL, MAKEWPARAM(code, static_cast<WORD>(m_position)),
                       reinterpret_cast<LPARAM>(m_hwnd));
}

// SetPos clamps the move, so at either end the step leaves the position where it is, yet
// SB_THUMBPOSITION is still posted.
void CScrollBar::Step(int delta)
{
    SetPos(m_position + delta);
    Notify(SB_THUMBPOSITION);
}

// Applies one step of the held action; with NoRepeat a stray tick does nothing.
void CScrollBar::DoRepeat()
{
    switch (m_repeat)
    {
    case RepeatPageUp:
        Step(-m_pageStep);
        break;
    case RepeatPageDown:
        Step(m_pageStep);
        break;
    case RepeatLineUp:
        Step(-m_lineStep);
        break;
    case RepeatLineDown:
        Step(m_lineStep);
        break;
    default:
        break;
    }
}

bool CScrollBar::OnThumb(POINT point) const { return Contains(ThumbRect(), point); }

bool CScrollBar::InClient(POINT point) const { return Contains(RECT{0, 0, m_width, m_height}, point); }

// SetCapture only when none is held, so going from hovering to dragging keeps the same capture and
// only relabels it.
void CScrollBar::Hold(Capture reason)
{
    if (m_capture == Capture::None)
        ::SetCapture(m_hwnd);
    m_capture = reason;
}

void CScrollBar::Let()
{
    if (m_capture == Capture::None)
        return;
    m_capture = Capture::None; // first, so that WM_CAPTURECHANGED sees a wanted release
    ::ReleaseCapture();
}

// A press on an arrow shows it pressed, on the thumb it starts a drag, and anywhere else it picks
// a repeat action, applies it at once and starts the timer, so the first step does not wait for
// the first tick.
void CScrollBar::OnLButtonDown(POINT point)
{
    m_lastMouse = point;
    if (!InClient(point))
    {
        // A hover capture brings clicks from anywhere; those are not ours.
        Let();
        m_thumbLook = ThumbNormal;
        Invalidate(false);
        return;
    }
    m_upLook = ArrowLookAt(m_upArrow, point, ArrowPressed);
    m_downLook = ArrowLookAt(m_downArrow, point, ArrowPressed);
    if (OnThumb(point))
    {
        Hold(Capture::Drag);
        Notify(SB_THUMBTRACK);
        m_thumbLook = ThumbDragged;
        Invalidate(false);
        return;
    }
    // The thumb was hit-tested first, so the comparison with its top below only decides for clicks
    // on the bare track: below the top pages down, at or above it pages up.
    if (Contains(m_upArrow, point))
        m_repeat = RepeatLineUp;
    else if (Contains(m_downArrow, point))
        m_repeat = RepeatLineDown;
    else
        m_repeat = point.y > m_thumbTop ? RepeatPageDown : RepeatPageUp;
    DoRepeat();
    Invalidate(false);
    // The button may be released outside the bar: only a capture sees it.
    Hold(Capture::Repeat);
    ::SetTimer(m_hwnd, kRepeatTimer, kRepeatMilliseconds, nullptr);
}

// A held click stops repeating once the thumb has come under the last mouse point; the capture
// stays until the button is released.
void CScrollBar::OnTimer()
{
    if (OnThumb(m_lastMouse))
    {
        ::KillTimer(m_hwnd, kRepeatTimer);
        return;
    }
    DoRepeat();
}

// Centres the thumb on the mouse: its top is y minus half its height, clamped to 0..height −
// thumb, then scaled onto the span. With height 200, thumb 40, range 0..100 and y = 120, top is
// 100 and the position 100 × 100 / 160 = 62. The products are long long, so top × span stays clear
// of int overflow.
void CScrollBar::DragTo(int y)
{
    const int centre = m_thumbTop + m_thumbHeight / 2;
    // No move and no notification while the mouse is still at the thumb's centre.
    if (y == centre)
        return;
    const int top = std::max(0, y - m_thumbHeight / 2);
    const int track = m_height - m_thumbHeight;
    const long long span = Span();
    const long long position =
        track > 0 ? std::min(top, track) * span / track + m_minimum : span * top + m_minimum;
    SetPosNotify(static_cast<int>(std::clamp<long long>(position, m_minimum, m_maximum)), SB_THUMBPOSITION);
}

// Hover capture starts when the mouse enters the thumb so that its leaving, even out of the
// window, still arrives here and turns the thumb white again; it ends on leaving the thumb or the
// client area.
void CScrollBar::OnMouseMove(POINT point)
{
    m_lastMouse = point;
    m_upLook = ArrowLookAt(m_upArrow, point, ArrowHovered);
    m_downLook = ArrowLookAt(m_downArrow, point, ArrowHovered);
    if (m_capture == Capture::Drag)
        DragTo(point.y);
    else if (m_capture == Capture::None && OnThumb(point))
    {
        Hold(Capture::Hover);
        m_thumbLook = ThumbHovered;
    }
    else if (m_capture == Capture::Hover && (!OnThumb(point) || !InClient(point)))
    {
        Let();
        m_thumbLook = ThumbNormal;
    }
    Invalidate(false);
}

// Ends a repeat or a drag; a drag's end posts SB_THUMBPOSITION with the final position. A hover
// capture is left in place.
void CScrollBar::OnLButtonUp(POINT point)
{
    m_repeat = NoRepeat;
    ::KillTimer(m_hwnd, kRepeatTimer);
    m_upLook = ArrowLookAt(m_upArrow, point, ArrowHovered);
    m_downLook = ArrowLookAt(m_downArrow, point, ArrowHovered);
    if (m_capture == Capture::Drag)
    {
        m_thumbLook = ThumbNormal;
        Let();
        Notify(SB_THUMBPOSITION);
    }
    else if (m_capture == Capture::Repeat)
        Let();
    Invalidate(false);
}

void CScrollBar::OnCaptureLost()
{
    // Another window took the mouse (a dialog, a menu): end what ran.
    if (m_capture == Capture::None)
        return;
    // Capture is marked free before notifying, and only a drag posts its final position.
    const bool dragging = m_capture == Capture::Drag;
    m_capture = Capture::None;
    m_repeat = NoRepeat;
    ::KillTimer(m_hwnd, kRepeatTimer);
    m_thumbLook = ThumbNormal;
    if (dragging)
        Notify(SB_THUMBPOSITION);
    Invalidate(false);
}

// Range, page and position are applied in that order, so a position in the same call is clamped
// against the new range. A null pointer is ignored.
void CScrollBar::OnSetScrollInfo(bool redraw, const SCROLLINFO* info)
{
    if (!info)
        return;
    if (info->fMask & SIF_RANGE)
        SetRange(info->nMin, info->nMax);
    if (info->fMask & SIF_PAGE)
        SetPageStep(static_cast<int>(info->nPage));
    if (info->fMask & SIF_POS)
        SetPosNotify(info->nPos, SB_THUMBPOSITION);
    if (redraw && m_hwnd)
        ::UpdateWindow(m_hwnd);
}

// Track first, then the thumb over it, then the arrows over both ends; without bitmaps the track
// is filled black and the thumb white.
void CScrollBar::Paint(HDC dc) const
{
    const RECT client{0, 0, m_width, m_height};
    if (m_track)
        SkinDrawing::StretchWhole(dc, m_track.Get(), 0, 0, m_width, m_height);
    else
        Fill(dc, client, BLACK_BRUSH);
    const RECT thumb = ThumbRect();
    if (m_thumbs[m_thumbLook])
        SkinDrawing::StretchWhole(dc, m_thumbs[m_thumbLook].Get(), thumb.left, thumb.top, m_width, m_thumbHeight);
    else
        Fill(dc, thumb, WHITE_BRUSH);
    SkinDrawing::Copy(dc, m_upImages[m_upLook], m_upArrow.left, m_upArrow.top);
    SkinDrawing::Copy(dc, m_downImages[m_downLook], m_downArrow.left, m_downArrow.top);
}

LRESULT CScrollBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Converted for every message but used only by the mouse cases.
    const POINT point = Placement::MousePoint(m_hwnd, lParam);
    switch (message)
    {
    case WM_SIZE:
        Layout();
        return 0;
    case WM_PAINT:
    {
        PaintBuffered(m_hwnd, Scale(), RECT{0, 0, m_width, m_height}, [this](HDC dc) { Paint(dc); });
        return 0;
    }
    case WM_ERASEBKGND:
        return 1; // the paint covers every pixel
    // Answers with the previous position; a nonzero lParam makes the repaint happen before
    // returning.
    case SBM_SETPOS:
    {
        const int previous = m_position;
        SetPosNotify(static_cast<int>(wParam), SB_THUMBPOSITION);
        if (lParam)
            ::UpdateWindow(m_hwnd);
        return previous;
    }
    case SBM_SETRANGE:
        SetRange(static_cast<int>(wParam), static_cast<int>(lParam));
        return m_position;
    case SBM_SETSCROLLINFO:
        OnSetScrollInfo(wParam != 0, reinterpret_cast<const SCROLLINFO*>(lParam));
        return m_position;
    case WM_TIMER:
        if (wParam == kRepeatTimer)
        {
            OnTimer();
            return 0;
        }
        break;
    case WM_LBUTTONDOWN:
        OnLButtonDown(point);
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove(point);
        return 0;
    case WM_LBUTTONUP:
        OnLButtonUp(point);
        return 0;
    // lParam names the window gaining the capture; when that is this bar, the change came from its
    // own SetCapture and nothing ends.
    case WM_CAPTURECHANGED:
        if (reinterpret_cast<HWND>(lParam) != m_hwnd)
            OnCaptureLost();
        return 0;
    default:
        break;
    }
    return ::DefWindowProcW(m_hwnd, message, wParam, lParam);
}

// Reported to accessibility with the scroll-bar role.
AccessibleFacts CScrollBar::Describe(long) const { return Facts(ROLE_SYSTEM_SCROLLBAR); }
