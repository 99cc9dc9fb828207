// A small skinned button used inside other controls (the scroll arrows, the
// caption buttons): a system owner-drawn button whose owner draws it from
// the skin face of its current state.
#pragma once

#include "window/Window.h"

#include <map>

class CSkinImage;

class CImageButton : public CWindow
{
public:
    enum State
    {
        Disabled = 0,
        Normal = 1,
        Glow = 2,
        Down = 3,
        Rollover = 4,
        Previous = 5, // for SetState: back to the state before the current one
    };
    enum Kind
    {
        BigButton = 0,
        Close = 2,
        Custom = 4,
        Minimise = 5,
        CloseOnly = 6,
        DefaultButton = 7,
    };

    CImageButton(CWindow* owner, int controlId) : m_owner(owner), m_controlId(controlId) {}

    // The window belongs to the system's button class: the owner drives it,
    // so it is never routed.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Draws the current face (the owner calls this for WM_DRAWITEM).
    virtual void DrawInto(const DRAWITEMSTRUCT& item);
    virtual void SetState(int state);
    virtual bool Create();

    void SetKind(int kind);
    void SetStateImage(int state, long imageId);
    void CenterAt(int x, int y);

    int GetState() const { return m_state; }
    int GetKind() const { return m_kind; }
    long StateImage(int state) const;
    CSkinImage* Face() const { return m_face; }

private:
    CSkinImage* LookUpFace(int state) const;

    CWindow* m_owner;
    int m_controlId;
    int m_state = Normal;
    int m_previousState = Normal;
    int m_kind = DefaultButton;
    CSkinImage* m_face = nullptr;
    std::map<int, long> m_stateImages;
};
