// A skin image shown composed over a background image (window class
// "VStaticBitmap"), optionally sized to the image on its first paint. It can
// take the keyboard focus and then shows the dotted focus frame. The images
// belong to the resource holder; the control only points at them.
#pragma once

#include "controls/StaticControl.h"

class CSkinImage;

class CStaticBitmap : public CStaticControl
{
public:
    explicit CStaticBitmap(const std::wstring& text);

    void SetImage(CSkinImage* image);
    void SetBackgroundImage(CSkinImage* image);
    // With auto-size the control takes the image's size on its next paint.
    void SetAutoSize(bool autoSize);

    CSkinImage* Image() const { return m_image; }
    CSkinImage* BackgroundImage() const { return m_backgroundImage; }

    AccessibleFacts Describe(long item) const override;

protected:
    void Paint(HDC dc) override;

private:
    CSkinImage* m_image = nullptr;
    CSkinImage* m_backgroundImage = nullptr;
};
