// Word-wrapped text in the configured text colour (window class
// "VStaticText"), optionally sized to the text on its first paint. It can
// take the keyboard focus and then shows the dotted focus frame.
#pragma once

#include "base/GdiHandles.h"
#include "controls/StaticControl.h"

class CStaticText : public CStaticControl
{
public:
    explicit CStaticText(const std::wstring& text);

    // Replaces the text (cut to 2047 characters) and repaints; an auto-sized
    // control keeps its size until SetAutoSize is called again.
    void SetText(const std::wstring& text);
    void SetFont(const LOGFONTW& font);
    // The skin font at height 15, or the system GUI font when the current
    // language uses it.
    void SetDefaultFont();
    // With auto-size the control takes the text's size on its next paint.
    void SetAutoSize(bool autoSize);
    void MoveTo(int x, int y);

    // The font in use: the stock GUI font until one is set.
    HFONT Font() const;

    AccessibleFacts Describe(long item) const override;

protected:
    void Paint(HDC dc) override;

private:
    CFont m_font;
};
