#include "controls/StaticBitmap.h"

#include "resources/SkinImage.h"
#include "window/SkinDrawing.h"

#include <algorithm>
#include <oleacc.h>

namespace
{
const wchar_t kClassName[] = L"VStaticBitmap";
} // namespace

// No background brush: the picture covers the control, and erasing first
// would make it flicker.
CStaticBitmap::CStaticBitmap(const std::wstring& text) : CStaticControl(kClassName, Background::None, text) {}

void CStaticBitmap::SetImage(CSkinImage* image) { m_image = image; }

void CStaticBitmap::SetBackgroundImage(CSkinImage* image) { m_backgroundImage = image; }

void CStaticBitmap::SetAutoSize(bool autoSize)
{
    m_sized = false;
    m_autoSize = autoSize;
    Invalidate(false);
}

void CStaticBitmap::Paint(HDC dc)
{
    if (m_autoSize && !m_sized)
    {
        if (m_image)
        {
            m_width = SkinDrawing::UnitWidth(m_image);
            m_height = SkinDrawing::UnitHeight(m_image);
        }
        ApplyPlace();
        m_sized = true;
    }

    if (m_image && m_backgroundImage)
    {
        // Composed over the part of the background that lies beneath the
        // control (its place inside its parent), so its transparent edges
        // show the page around it. An image without transparency, or one
        // that does not fit on the background, is shown as it is.
        POINT place{0, 0};
        const HWND parent = ::GetParent(m_hwnd);
        if (parent)
        {
            RECT mine{}, theirs{};
            ::GetWindowRect(m_hwnd, &mine);
            ::GetWindowRect(parent, &theirs);
            place = POINT{mine.left - theirs.left, mine.top - theirs.top};
            if (::GetWindowLongPtrW(parent, GWL_EXSTYLE) & WS_EX_LAYOUTRTL)
                place.x = theirs.right - mine.right;
            place = Scale().Units(place);
        }
        const bool composed = SkinDrawing::ComposeOver(
            m_image, m_backgroundImage->GetBitmap(CSkinImage::ColourPlane), place.x, place.y);
        const HBITMAP face = m_image->GetBitmap(composed ? CSkinImage::CompositePlane : CSkinImage::ColourPlane);
        const CDisplayScale imageScale = SkinDrawing::ImageScale();
        const SIZE faceSize = SkinDrawing::BitmapSize(face);
        const int width = std::min<int>(m_width, imageScale.Units(faceSize.cx));
        const int height = std::min<int>(m_height, imageScale.Units(faceSize.cy));
        SkinDrawing::StretchBitmap(dc, face, 0, 0, width, height,
                                   RECT{0, 0, imageScale.Pixels(width), imageScale.Pixels(height)});
    }
    DrawFocusFrameIfFocused(dc);
}

AccessibleFacts CStaticBitmap::Describe(long) const
{
    AccessibleFacts facts = Facts(ROLE_SYSTEM_GRAPHIC, m_text);
    facts.state |= STATE_SYSTEM_READONLY;
    return facts;
}
