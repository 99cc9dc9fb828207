/*
 * Sets up the big button's default faces for its seven states, loads the face and icon images that
 * match the current state, and places the button centred on a point.
 */
#include "controls/BigButton.h"

#include "resources/SkinImage.h"
#include "window/SkinDrawing.h"
#include "window/Placement.h"

namespace
{
// The default faces by state, from disabled to focused and hovered.
constexpr long kDefaultFaces[] = {956, 950, 954, 952, 958, 962, 960};
} // namespace

// The third argument is passed to CSkinButton as it stands.
CBigButton::CBigButton(CWindow* parent, int controlId) : CSkinButton(parent, controlId, {Normal, Disabled, Previous})
{
}

void CBigButton::BeforeCreate()
{
    // Faces set before creation are kept; otherwise states 1 to 7 take kDefaultFaces[0] to
    // kDefaultFaces[6].
    if (!m_faces.empty())
        return;
    for (int state = Disabled; state <= FocusedHovered; ++state)
        m_faces[state] = kDefaultFaces[state - Disabled];
}

void CBigButton::OnCreate()
{
    // If the image is not found, the previous face stays.
    if (CSkinImage* face = SkinDrawing::Image(Ui::Resources(), FaceId(m_state)))
        m_face = face;
}

void CBigButton::SetIconForState(int state, long imageId)
{
    m_icons[state] = imageId;
    const auto current = m_icons.find(m_state);
    // A state that has no icon looks up image 0; m_icon changes only when an image is found.
    if (CSkinImage* icon = SkinDrawing::Image(Ui::Resources(), current == m_icons.end() ? 0 : current->second))
        m_icon = icon;
}

void CBigButton::SetIcon(long imageId)
{
    for (int state : {Disabled, Normal, Hovered, Pressed, Focused})
        SetIconForState(state, imageId);
    // Shows this image at once, whatever the current state.
    m_icon = SkinDrawing::Image(Ui::Resources(), imageId);
}

void CBigButton::SetParentBackground(CSkinImage* background, bool useOffset)
{
    m_parentBackground = background;
    m_useOffset = useOffset;
}

void CBigButton::CenterAt(int x, int y)
{
    int width = 0, height = 0;
    if (m_face)
    {
        width = SkinDrawing::UnitWidth(m_face);
        height = SkinDrawing::UnitHeight(m_face);
    }
    else if (m_hwnd)
    {
        const RECT client = ClientUnits();
        width = client.right;
        height = client.bottom;
    }
    // Example: a 64 by 48 face centred at (100, 80) is placed at (68, 56). With neither a face nor
    // a window, the size is 0 by 0.
    Placement::Place(m_hwnd, nullptr, x - width / 2, y - height / 2, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}
