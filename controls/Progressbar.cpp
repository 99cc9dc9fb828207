/*
 * Draws a skinned progress bar in its own window and keeps its range and position. SetRange and
 * SetPos set a changed flag only when the whole percentage shown can differ; the owner reads and
 * clears that flag through TakeChanged and repaints then. Moves, scale changes and theme changes
 * compose the bar's images again over the page background. Paint stretches the background, the
 * caps and a highlight in proportion to the position. A global flag, set by the list, pins the
 * right edge of every bar's painting.
 */
#include "controls/Progressbar.h"

#include "resources/Resources.h"
#include "resources/SkinImage.h"
#include "window/SkinDrawing.h"
#include "window/Placement.h"
#include "window/ScaledPaint.h"

#include <atomic>
#include <oleacc.h>

namespace
{
const wchar_t kClassName[] = L"progressbar";
// Image ids in ImageSlot order, from the page background to the end cap.
constexpr long kImageIds[] = {729, 730, 731, 788, 820};
constexpr int kListBarRight = 350;
// Shared by all bars and read at every paint.
std::atomic<bool> g_listWidthInEffect{false};

// Called by every constructor. The result is not checked, so a call that finds the class already
// registered leaves it as it is.
void RegisterBarClass()
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = &CWindow::RoutingProc;
    windowClass.hInstance = Ui::Instance();
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    windowClass.lpszClassName = kClassName;
    ::RegisterClassExW(&windowClass);
}

} // namespace

void CProgressbar::SetListWidthInEffect(bool inEffect) { g_listWidthInEffect = inEffect; }

CProgressbar::CProgressbar(CWindow* owner, int controlId)
{
    // The window starts at the size of the image in the Background slot.
    CSkinImage* background = SkinDrawing::Image(Ui::Resources(), kImageIds[Background]);
    const int width = SkinDrawing::UnitWidth(background);
    const int height = SkinDrawing::UnitHeight(background);
    RegisterBarClass();
    m_hwnd = Placement::Create(0, kClassName, L"progressbar", WS_CHILD | WS_VISIBLE, 0, 0, width, height,
                               owner ? owner->Handle() : nullptr,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(controlId)), this);
}

CProgressbar::~CProgressbar()
{
    if (m_hwnd && ::IsWindow(m_hwnd))
        ::DestroyWindow(m_hwnd);
}

void CProgressbar::SetRange(unsigned range, bool keepRatio)
{
    if (range == 0)
    {
        m_position = 0;
        m_range = 0;
        m_changed = true;
        return;
    }
    // The first range after none starts the bar empty instead of scaling a position.
    if (m_range == 0)
    {
        m_range = range;
        m_position = 0;
        m_changed = true;
        return;
    }
    if (range == m_range)
        return;
    const unsigned oldRange = m_range;
    if (keepRatio)
        m_position *= range / oldRange;
    m_range = range;
    // The position can only have grown with the range, so it stays inside it.
    if (m_position > m_range)
        m_position = m_range;
    // Flagged only when the whole percent under the old range differs from the whole percent under
    // the new one.
    if (m_position * 100ull / oldRange != m_position * 100ull / range)
        m_changed = true;
}

void CProgressbar::SetPos(unsigned position)
{
    if (position == m_position || m_range == 0 || position > m_range)
        return;
    const unsigned old = m_position;
    m_position = position;
    // With range 500, moving from 250 to 252 stays at 50 %, so nothing is flagged or announced;
    // moving from 250 to 255 reaches 51 % and is.
    if (old * 100ull / m_range != position * 100ull / m_range)
    {
        m_changed = true;
        Announce(EVENT_OBJECT_VALUECHANGE);
    }
}

bool CProgressbar::TakeChanged()
{
    const bool changed = m_changed;
    m_changed = false;
    return changed;
}

void CProgressbar::FetchImages()
{
    for (int slot = 0; slot < ImageSlotCount; ++slot)
        m_images[slot] = SkinDrawing::Image(Ui::Resources(), kImageIds[slot]);
}

void CProgressbar::Move(int x, int y)
{
    CWindow::Move(x, y);
    ComposeImages();
}

void CProgressbar::ComposeImages()
{
    FetchImages();
    // Composition needs all five images; if any one is missing, the images stay as fetched.
    for (const CSkinImage* image : m_images)
        if (!image)
            return;
    const RECT client = ClientUnits();
    const CSkinImage* page = m_images[PageBackground];
    // Centres the bar over the page image: a page 400 wide under a client 300 wide gives offsetX
    // 50.
    const int offsetX = SkinDrawing::UnitWidth(page) / 2 - (client.right - client.left) / 2;
    const int offsetY = SkinDrawing::UnitHeight(page) / 2 - (client.bottom - client.top) / 2;
    for (ImageSlot slot : {Background, HighlightStart, Highlight, HighlightEnd})
        SkinDrawing::ComposeOver(m_images[slot], page->GetBitmap(CSkinImage::ColourPlane), offsetX, offsetY);
}

void CProgressbar::Paint(HDC dc, RECT client) const
{
    if (g_listWidthInEffect)
        client.right = kListBarRight;
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    const CSkinImage* start = m_images[HighlightStart];
    const int startWidth = SkinDrawing::UnitWidth(start);
    // Highlight length after the start cap: width 350, start cap 10 and position 250 of 500 give
    // 170.
    const int fill = m_range == 0 ? 0 : static_cast<int>(static_cast<long long>(m_position) * (width - startWidth) /
                                                         static_cast<long long>(m_range));
    const DWORD mirrored = Ui::RightToLeft() ? SRCCOPY | NOMIRRORBITMAP : SRCCOPY;

    using SkinDrawing::Stretch;
    Stretch(dc, m_images[Background], client.left, client.top, width, height, mirrored);
    if (m_started)
        Stretch(dc, start, client.left, client.top, startWidth, height, mirrored);
    Stretch(dc, m_images[Highlight], client.left + startWidth, client.top, fill, height);
    const CSkinImage* end = m_images[HighlightEnd];
    // The end cap appears only when the fill reaches the right edge, which with this division
    // happens only when the position equals the range.
    if (end && fill + startWidth == width)
        SkinDrawing::StretchPart(dc, end, client.right - startWidth, client.top, startWidth, height,
                                 RECT{0, 0, startWidth, height}, mirrored);
}

LRESULT CProgressbar::WindowProc(UINT message, WPARAM, LPARAM)
{
    switch (message)
    {
    case WM_PAINT:
    {
        CScaledPaint paint(m_hwnd, Scale());
        Paint(paint.Dc(), ClientUnits());
        return 0;
    }
    case WM_ERASEBKGND:
        // Paint covers the whole client rectangle with the Background image, so no erase is
        // needed.
        return 1;
    default:
        return 0;
    }
}

AccessibleFacts CProgressbar::Describe(long) const
{
    AccessibleFacts facts = Facts(ROLE_SYSTEM_PROGRESSBAR);
    // Whole percent, rounded down; 0 without a range.
    const unsigned percent = m_range ? static_cast<unsigned>(m_position * 100ull / m_range) : 0;
    facts.value = std::to_wstring(percent) + L"%";
    facts.state |= STATE_SYSTEM_READONLY;
    return facts;
}
