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
            m_width = m_image->GetWidth(CSkinImage::ColourPlane);
            m_height = m_image->GetHeight(CSkinImage::ColourPlane);
        }
        ApplyPlace();
        m_sized = true;
    }

    if (m_image && m_backgroundImage && m_image->SetBackground(m_backgroundImage->GetBitmap(CSkinImage::ColourPlane)))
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
        }
        const bool composed = m_image->Compose(place.x, place.y) >= 0;
        const HBITMAP face = m_image->GetBitmap(composed ? CSkinImage::CompositePlane : CSkinImage::ColourPlane);
        const SIZE faceSize = SkinDrawing::BitmapSize(face);
        const int width = std::min<int>(m_width, faceSize.cx);
        const int height = std::min<int>(m_height, faceSize.cy);
        SkinDrawing::StretchBitmap(dc, face, 0, 0, width, height, RECT{0, 0, width, height});
    }
    DrawFocusFrameIfFocused(dc);
}

AccessibleFacts CStaticBitmap::Describe(long) const
{
    AccessibleFacts facts = Facts(ROLE_SYSTEM_GRAPHIC, m_text);
    facts.state |= STATE_SYSTEM_READONLY;
    return facts;
}
