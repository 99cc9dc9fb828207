// What the setup's skinned popups (the alert and the licence dialog) draw
// alike: a background of the client size assembled from the top, middle and
// bottom band images, the application icon composed over it at the top left,
// and the caption in the dark band, which also drags the window.
#pragma once

#include "base/GdiHandles.h"
#include "window/DisplayScale.h"

#include <string>

class CSkinImage;

class CDialogFrame
{
public:
    // The popups' fixed width and the height of their caption band.
    static constexpr int kWidth = 350;
    static constexpr int kCaptionBand = 33;
    // How a popup's message is measured and drawn: wrapped at words, a word
    // wider than a line (a folder's path) broken where the line ends rather
    // than cut off, and an "&" in it (a product name, a path) shown as it
    // is. No alignment flag:
    // in a right-to-left language the popup's mirrored layout already puts
    // the lines against the right edge, as on the pages.
    static constexpr UINT kTextFormat = DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX;

    // Registers a popup class (routed to its object, window-coloured);
    // registering it again changes nothing.
    static void RegisterPopupClass(const wchar_t* className);
    // The top-left corner that centres a popup of this size in pixels over
    // `owner` (over the screen origin without one).
    static POINT CentredOver(HWND owner, int width, int height);
    // The rectangle a message takes from (left, 0) up to `right`, in units,
    // measured as it is drawn at `scale`.
    static RECT MeasureText(HFONT font, const std::wstring& text, int left, int right, CDisplayScale scale);
    // WM_NCHITTEST: the caption band drags the popup.
    static LRESULT HitTest(HWND popup, LPARAM lParam);

    // Finds the band images and the icon in the skin.
    void LookUpImages();
    // Assembles the background for a client area of this size in units and
    // composes the icon over it; with a high-contrast theme on, framed in
    // the text colour.
    void BuildBackground(HWND popup, int width, int height);
    HBITMAP Background() const { return m_background.Get(); }
    // The bottom band image, which buttons on it show in their corners.
    CSkinImage* BottomBand() const { return m_bottom; }
    // Copies the background and the icon (client in units).
    void PaintBackground(HDC dc, const RECT& client) const;
    // The caption in the caption text colour, on one line, vertically
    // centred in the band, after the icon.
    void PaintCaption(HDC dc, HFONT font, const std::wstring& caption) const;

private:
    CSkinImage* m_top = nullptr;
    CSkinImage* m_middle = nullptr;
    CSkinImage* m_bottom = nullptr;
    CSkinImage* m_applicationIcon = nullptr;
    CBitmap m_background;
};
