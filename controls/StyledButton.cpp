/*
 * Maps a button style to five face identifiers and stores them in the inherited face table. It
 * then resizes the button, at its creation point, to the face of its current state.
 */
#include "controls/StyledButton.h"

#include "resources/Resources.h"
#include "resources/SkinImage.h"
#include "window/SkinDrawing.h"
#include "window/Placement.h"

namespace
{
struct StyleFaces
{
    int style;
    // Indexed by the State values Disabled through Rollover.
    long faces[5]; // disabled, normal, hot, pressed, rollover
};

constexpr StyleFaces kStyles[] = {
    {CStyledButton::BigPlain, {703, 705, 702, 704, 706}},
    {CStyledButton::PageClose, {0, 745, 747, 746, 747}},
    {CStyledButton::PageMinimise, {0, 50000, 50004, 50002, 50004}},
    {CStyledButton::DialogClose, {0, 50010, 50014, 50012, 50014}},
};
constexpr long kPlainFaces[5] = {708, 710, 707, 709, 711};
} // namespace

CStyledButton::CStyledButton(CWindow* parent, int controlId)
    : CSkinButton(parent, controlId, {Normal, Disabled, Previous})
{
}

void CStyledButton::SetStyle(int style)
{
    m_style = style;
    // Without a resource holder the style is recorded, but the faces and size stay unchanged.
    if (!Ui::Resources())
        return;
    if (style != OwnerFaces)
    {
        // A style with no table entry, Plain among them, gets the plain faces; OwnerFaces keeps
        // whatever faces were set before.
        const long* faces = kPlainFaces;
        for (const StyleFaces& entry : kStyles)
            if (entry.style == style)
                faces = entry.faces;
        for (int state = Disabled; state <= Rollover; ++state)
            m_faces[state] = faces[state];
    }
    CSkinImage* face = SkinDrawing::Image(Ui::Resources(), FaceId(m_state));
    // If the current state's face is missing, the previous face and size are kept.
    if (!face)
        return;
    m_face = face;
    Placement::Place(m_hwnd, nullptr, m_createdAt.x, m_createdAt.y, SkinDrawing::UnitWidth(face),
                     SkinDrawing::UnitHeight(face), SWP_NOZORDER | SWP_NOACTIVATE);
}

void CStyledButton::SetTooltipTextById(long textId)
{
    std::wstring text;
    if (Ui::Resources())
        Ui::Resources()->GetText(textId, text);
    SetTooltip(text);
}
