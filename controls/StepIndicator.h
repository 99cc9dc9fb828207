// The step indicator the pages draw: "Step 2/4" over a segmented bar whose
// highlight grows with the current step. It has no window of its own; the
// pages draw it into their own device context.
#pragma once

#include "window/Window.h"

#include <string>

class CResources;
class CSkinImage;

class CStepIndicator : public CWindow
{
public:
    explicit CStepIndicator(CResources* resources);

    // The width of the bar image, 0 without it.
    int Width() const;
    void Next() { ++m_current; }
    void Previous() { --m_current; }
    void Reset() { m_current = 0; }
    void SetCount(int count) { m_count = count; }
    int Current() const { return m_current; }
    int Count() const { return m_count; }

    // The step text, from the language's format when it has one.
    std::wstring StepText() const;
    // Draws the text and the bar with their top-left corner at (x, y).
    void Draw(HDC dc, int x, int y);

    LRESULT WindowProc(UINT, WPARAM, LPARAM) override { return 0; }

private:
    CResources* m_resources;
    int m_current = 0;
    int m_count = 0;
    CSkinImage* m_page = nullptr;
    CSkinImage* m_bar = nullptr;
    CSkinImage* m_leftEnd = nullptr;
    CSkinImage* m_rightEnd = nullptr;
    CSkinImage* m_highlight = nullptr;
    CSkinImage* m_separator = nullptr;
};
