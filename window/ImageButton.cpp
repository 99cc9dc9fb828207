/*
 * Draws a skinned owner-drawn button from one skin image per state (disabled, normal, glow, down,
 * rollover), looked up from the identifiers kept in m_stateImages. SetKind fills those identifiers
 * from a fixed table for the kind, or keeps the caller's for Custom, and sizes the window to the
 * face of the current state. SetState switches the face, enables or disables the window and
 * repaints it. The owner creates the window and passes its WM_DRAWITEM to DrawInto. Every message
 * the window gets goes straight to DefWindowProcW.
 */
#include "window/ImageButton.h"

#include "base/GdiHandles.h"
#include "resources/Resources.h"
#include "window/Placement.h"
#include "window/SkinDrawing.h"

namespace
{
// One row of the kind table: an image identifier for each of the five states, indexed by the State
// values Disabled through Rollover.
struct KindFaces
{
    int kind;
    long faces[5]; // disabled, normal, glow, down, rollover; 0: none
};
// Kinds not listed here, such as DefaultButton, use kDefaultFaces. A 0 entry leaves that state
// without a face, so LookUpFace returns null for it.
const KindFaces kKindFaces[] = {
    {CImageButton::BigButton, {703, 705, 702, 704, 706}},
    {CImageButton::Close, {0, 745, 0, 746, 747}},
    {CImageButton::Minimise, {0, 50000, 0, 50002, 50004}},
    {CImageButton::CloseOnly, {0, 50010, 50014, 50012, 50014}},
};
const long kDefaultFaces[5] = {708, 710, 707, 709, 711};
} // namespace

LRESULT CImageButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::DefWindowProcW(m_hwnd, message, wParam, lParam);
}

// Returns false without an owner window. The control identifier is passed as the HMENU argument,
// which is how CreateWindowExW takes a child's ID. The 10,10 place and 20 by 20 size hold until
// SetKind places and sizes the button to its face.
bool CImageButton::Create()
{
    if (!m_owner || !m_owner->Handle())
        return false;
    m_hwnd = Placement::Create(0, L"button", L"ButtonClass", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, 10, 10,
                               20, 20, m_owner->Handle(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(m_controlId)),
                               this);
    return m_hwnd != nullptr;
}

// Returns 0 for a state with no identifier, the same value the kind table uses for a state without
// a face.
long CImageButton::StateImage(int state) const
{
    const auto it = m_stateImages.find(state);
    return it == m_stateImages.end() ? 0 : it->second;
}

// Returns null when the state has no identifier, when no resources are set, or when the lookup
// does not fill in the pointer.
CSkinImage* CImageButton::LookUpFace(int state) const
{
    const long id = StateImage(state);
    CSkinImage* image = nullptr;
    if (id != 0 && Ui::Resources())
        Ui::Resources()->GetImage(id, &image);
    return image;
}

void CImageButton::SetStateImage(int state, long imageId)
{
    m_stateImages[state] = imageId;
    LookUpFace(state); // decodes it now, so that drawing never waits
}

// For any kind but Custom, all five identifiers are overwritten from the table. For Custom, the
// identifiers already set stay as they are.
void CImageButton::SetKind(int kind)
{
    m_kind = kind;
    if (kind != Custom)
    {
        const long* faces = kDefaultFaces;
        for (const KindFaces& entry : kKindFaces)
            if (entry.kind == kind)
                faces = entry.faces;
        // This relies on Disabled through Rollover being 0 through 4, the indexes of the faces
        // arrays.
        for (int state = Disabled; state <= Rollover; ++state)
            SetStateImage(state, faces[state]);
    }
    // Without a face for the current state, m_face and the window's size stay as they were.
    CSkinImage* face = LookUpFace(m_state);
    if (!face)
        return;
    m_face = face;
    if (m_hwnd)
    {
        int left = 0;
        int top = 0;
        // With a bordered owner, the button sits just inside the border. The border's size is in
        // pixels, so it is turned into units here, and Place turns it back into pixels.
        if (m_owner && m_owner->Handle() && (::GetWindowLongPtrW(m_owner->Handle(), GWL_STYLE) & WS_BORDER))
        {
            left = ::GetSystemMetrics(SM_CXBORDER);
            top = ::GetSystemMetrics(SM_CYBORDER);
        }
        const CDisplayScale scale = Scale();
        Placement::Place(m_hwnd, nullptr, scale.Units(left), scale.Units(top), SkinDrawing::UnitWidth(face),
                         SkinDrawing::UnitHeight(face), SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// Previous swaps the current and previous states, so a second SetState(Previous) returns to where
// the first began. Any other state pushes the current one into m_previousState. Asking for the
// current state does nothing, with no repaint.
void CImageButton::SetState(int state)
{
    if (state == m_state)
        return;
    if (state == Previous)
        std::swap(m_state, m_previousState);
    else
    {
        m_previousState = m_state;
        m_state = state;
    }
    if (m_hwnd)
        ::EnableWindow(m_hwnd, m_state != Disabled);
    m_face = LookUpFace(m_state);
    if (m_hwnd)
        SetTooltip(m_tooltipText);
    Invalidate(false);
}

// The size comes from the face in units, or from the client area when there is no face. With a 24
// by 16 face and the point (100, 50), the top-left corner lands at (88, 42).
void CImageButton::CenterAt(int x, int y)
{
    if (!m_hwnd)
        return;
    int width = 0;
    int height = 0;
    if (m_face)
    {
        width = SkinDrawing::UnitWidth(m_face);
        height = SkinDrawing::UnitHeight(m_face);
    }
    else
    {
        const RECT client = ClientUnits();
        width = std::abs(client.right - client.left);
        height = std::abs(client.bottom - client.top);
    }
    Placement::Place(m_hwnd, nullptr, x - width / 2, y - height / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CImageButton::DrawInto(const DRAWITEMSTRUCT& item)
{
    if (!m_face || !m_face->GetBitmap(CSkinImage::ColourPlane))
        return;
    // The owner-drawn button's context is unmapped: the face's own pixels.
    const int width = m_face->GetWidth(CSkinImage::ColourPlane);
    const int height = m_face->GetHeight(CSkinImage::ColourPlane);
    CMemoryDC source(item.hDC);
    // A masked face is composed over a copy of the pixels already under the button, so its
    // transparent parts show them. If the background cannot be set or composing yields nothing,
    // the plain colour plane below is drawn instead.
    if (m_face->HasMask())
    {
        // Compose the face over what is already drawn beneath it.
        CBitmap beneath(::CreateCompatibleBitmap(item.hDC, width, height));
        {
            // The selection ends with this scope, so `beneath` is no longer selected into `source`
            // when it is handed to SetBackground.
            CSelectObject select(source.Get(), beneath.Get());
            ::BitBlt(source.Get(), 0, 0, width, height, item.hDC, item.rcItem.left, item.rcItem.top, SRCCOPY);
        }
        if (m_face->SetBackground(beneath.Get()) && m_face->Compose(0, 0) > 0)
        {
            CSelectObject select(source.Get(), m_face->GetBitmap(CSkinImage::CompositePlane));
            ::BitBlt(item.hDC, item.rcItem.left, item.rcItem.top, width, height, source.Get(), 0, 0, SRCCOPY);
            return;
        }
    }
    CSelectObject select(source.Get(), m_face->GetBitmap(CSkinImage::ColourPlane));
    ::BitBlt(item.hDC, item.rcItem.left, item.rcItem.top, width, height, source.Get(), 0, 0, SRCCOPY);
}
