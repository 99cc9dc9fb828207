// A vertical scroll bar drawn from skin images: a stretched track, an arrow
// at each end and a thumb assembled in three colours (white at rest, blue
// while dragged, grey under the mouse). Clicks on the arrows and the track
// repeat while the button is held, the thumb can be dragged, and the
// standard scroll-bar messages set range, page and position. Every change is
// posted to the notify window as WM_VSCROLL, as a system scroll bar does.
#pragma once

#include "base/GdiHandles.h"
#include "controls/ScrollThumb.h"
#include "window/Window.h"

class CSkinImage;

class CScrollBar : public CWindow
{
public:
    enum ArrowLook
    {
        ArrowNormal = 0,
        ArrowHovered = 1,
        ArrowPressed = 2,
    };
    enum ThumbLook
    {
        ThumbNormal = 0,
        ThumbDragged = 1,
        ThumbHovered = 2,
    };
    enum RepeatAction
    {
        NoRepeat = 0,
        RepeatPageUp = 1,
        RepeatPageDown = 2,
        RepeatLineUp = 3,
        RepeatLineDown = 4,
    };

    static constexpr UINT kRepeatMilliseconds = 250;
    // The thumb keeps this far from either end, clear of the arrows.
    static constexpr int kThumbMargin = 10;

    CScrollBar() = default;
    ~CScrollBar() override;

    // Creates the bar in `parent`; `notifyWindow` receives its WM_VSCROLL.
    // Only vertical bars exist: `horizontal` is accepted for the sake of the
    // call's shape and ignored.
    bool Create(HWND parent, HWND notifyWindow, const RECT& rect, int controlId, HINSTANCE instance,
                bool horizontal = false);

    // A maximum not above the minimum becomes minimum + 1.
    void SetRange(int minimum, int maximum);
    // Clamps to the range and moves the thumb.
    void SetPos(int position);
    // SetPos, then tells the notify window with `code` (an SB_ code).
    void SetPosNotify(int position, WORD code);
    void SetPageStep(int step);
    void SetLineStep(int step) { m_lineStep = step; }

    int GetPos() const { return m_position; }
    int Minimum() const { return m_minimum; }
    int Maximum() const { return m_maximum; }
    int Span() const { return m_maximum - m_minimum; }
    int PageStep() const { return m_pageStep; }
    int LineStep() const { return m_lineStep; }

    RECT ThumbRect() const { return RECT{0, m_thumbTop, m_width, m_thumbTop + m_thumbHeight}; }
    RECT UpArrowRect() const { return m_upArrow; }
    RECT DownArrowRect() const { return m_downArrow; }
    int CurrentThumbLook() const { return m_thumbLook; }
    int UpArrowLook() const { return m_upLook; }
    int DownArrowLook() const { return m_downLook; }
    int CurrentRepeat() const { return m_repeat; }
    bool IsDragging() const { return m_capture == Capture::Drag; }

    // Draws the whole bar into `dc` at (0, 0).
    void Paint(HDC dc) const;
    AccessibleFacts Describe(long item) const override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The track and the thumbs are assembled again.
    void OnThemeChanged() override;

private:
    // Why the bar holds the mouse, if it does.
    enum class Capture
    {
        None,
        Hover,  // the mouse is over the thumb: its leaving must be seen
        Drag,   // the thumb follows the mouse
        Repeat, // an arrow or the track repeats until the button is released
    };
    enum ThumbColour
    {
        White,
        Blue,
        Grey,
        ThumbColourCount
    };

    // The thumb and track are made again from the images at the new scale.
    void OnScaleChanged() override
    {
        FetchImages();
        Layout();
    }
    void FetchImages();
    void Layout();
    void PlaceThumb();
    void Notify(WORD code);
    void Step(int delta);
    void DoRepeat();
    void Hold(Capture reason);
    void Let();

    void OnLButtonDown(POINT point);
    void OnLButtonUp(POINT point);
    void OnMouseMove(POINT point);
    void OnTimer();
    void OnCaptureLost();
    void DragTo(int y);
    void OnSetScrollInfo(bool redraw, const SCROLLINFO* info);

    bool OnThumb(POINT point) const;
    bool InClient(POINT point) const;

    HWND m_notify = nullptr;
    int m_minimum = 0;
    int m_maximum = 100;
    int m_position = 0;
    int m_pageStep = 10;
    int m_lineStep = 1;

    int m_width = 0;
    int m_height = 0;
    int m_thumbHeight = 0;
    int m_thumbTop = 0;
    RECT m_upArrow{};
    RECT m_downArrow{};

    int m_upLook = ArrowNormal;
    int m_downLook = ArrowNormal;
    int m_thumbLook = ThumbNormal;
    int m_repeat = NoRepeat;
    Capture m_capture = Capture::None;
    POINT m_lastMouse{-1, -1};

    CSkinImage* m_trackImage = nullptr;
    CSkinImage* m_upImages[3] = {};
    CSkinImage* m_downImages[3] = {};
    ThumbPieces m_pieces[ThumbColourCount];

    CBitmap m_track;
    CBitmap m_thumbs[3]; // by thumb look
};
