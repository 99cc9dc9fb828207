// A skinned horizontal progress bar: a background, a start cap, a highlight
// as long as the position and an end cap once full, all from skin images.
// It tells its owner when the percentage it shows may have changed, so that
// the owner repaints only then.
#pragma once

#include "window/Window.h"

class CSkinImage;

class CProgressbar : public CWindow
{
public:
    static constexpr unsigned kInitialRange = 500;

    CProgressbar(CWindow* owner, int controlId);
    ~CProgressbar() override;

    unsigned GetRange() const { return m_range; }
    unsigned GetPos() const { return m_position; }
    // A new range; with `keepRatio` the position is scaled with it.
    void SetRange(unsigned range, bool keepRatio);
    void SetPos(unsigned position);
    // Whether the shown percentage may have changed since the last call.
    bool TakeChanged();
    // Draws the start cap from now on.
    void SetStarted(bool started) { m_started = started; }

    // Moves the bar and composes its images over the page background.
    void Move(int x, int y) override;
    // The images are composed again at the new scale.
    void OnScaleChanged() override { ComposeImages(); }
    AccessibleFacts Describe(long item) const override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnThemeChanged() override { ComposeImages(); }

    // Paints the bar into `dc` over the given client rectangle.
    void Paint(HDC dc, RECT client) const;

    // Bars inside the package progress list are drawn 350 pixels wide. The
    // list sets this when it is made; tests of other bars clear it again.
    static void SetListWidthInEffect(bool inEffect = true);

private:
    enum ImageSlot
    {
        PageBackground,
        Background,
        Highlight,
        HighlightStart,
        HighlightEnd,
        ImageSlotCount
    };

    void FetchImages();
    // Lays the bar's images over the page background beneath the bar.
    void ComposeImages();

    unsigned m_range = kInitialRange;
    unsigned m_position = 0;
    bool m_changed = true;
    bool m_started = false;
    CSkinImage* m_images[ImageSlotCount] = {};
};
