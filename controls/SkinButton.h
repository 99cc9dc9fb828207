// What the setup's two kinds of skinned push button share: the "VButton"
// window class, a face image per state (and an icon on top of it), the mouse
// and keyboard handling and the WM_COMMAND notification to the parent. The
// kinds differ in their state numbers, which the derived classes give.
#pragma once

#include "window/Window.h"

#include <map>
#include <string>

class CSkinImage;

// True for the two forms of WM_COMMAND the skinned buttons send: high word 0
// (keyboard) or WM_LBUTTONUP (mouse release). Owners act on nothing else.
inline bool IsButtonClick(WPARAM wParam)
{
    return HIWORD(wParam) == 0 || HIWORD(wParam) == WM_LBUTTONUP;
}

class CSkinButton : public CWindow
{
public:
    // The state numbers of one kind of button.
    struct States
    {
        int initial;
        int disabled;
        int back; // not a state: return to the previous one
    };

    CSkinButton(CWindow* parent, int controlId, States states);
    ~CSkinButton() override;

    // Draws the current look into an owner-drawn item's device context.
    virtual void DrawInto(const DRAWITEMSTRUCT& item);
    virtual void SetState(int state);
    // Registers the class and creates the window; the answer is always false.
    virtual bool Create(CWindow* parent, const RECT& rect, int controlId, HINSTANCE instance,
                        const std::wstring& text);

    void SetFaceForState(int state, long imageId);
    int GetState() const { return m_state; }
    CSkinImage* Face() const { return m_face; }
    CSkinImage* Icon() const { return m_icon; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    AccessibleFacts Describe(long item) const override;
    bool DoDefaultAction(long item) override;

protected:
    // The states the button takes on each event.
    virtual int FocusState() const = 0;
    virtual int BlurState() const = 0;
    virtual int HoverState() const = 0;
    virtual int LeaveState() const = 0;
    virtual int PressState() const = 0;
    virtual int ReleaseKeyState() const = 0;
    virtual void OnCreate() {}
    virtual void BeforeCreate() {}

    // Paints face and icon into `dc` over width by height pixels.
    void PaintInto(HDC dc, int width, int height, bool keepUnmirrored);
    void LookUpImages();
    long FaceId(int state) const;

    std::map<int, long> m_faces;
    std::map<int, long> m_icons;
    CSkinImage* m_face = nullptr;
    CSkinImage* m_icon = nullptr;
    CSkinImage* m_parentBackground = nullptr;
    bool m_useOffset = false;
    CWindow* m_parent;
    bool m_focused = false;
    int m_controlId;
    POINT m_createdAt{0, 0};
    int m_state;
    int m_previousState;

private:
    void Notify(WORD code);
    void RepaintNow();

    States m_states;
    bool m_mouseTracked = false;
};
