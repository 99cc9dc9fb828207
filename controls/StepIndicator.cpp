/*
 * Draws a step counter: the step text centred over a bar built from skin images, with a highlight
 * stretched to the current step and separators between steps. Each image piece is first composed
 * over the page background at its drawing position, then copied into the DC. Next, Previous, Reset
 * and SetCount only change the counters; nothing is redrawn until a page calls Draw.
 */
#include "controls/StepIndicator.h"

#include "resources/Resources.h"
#include "resources/SkinImage.h"
#include "window/SkinDrawing.h"

namespace
{
// Identifier of the language text that holds the step format.
constexpr long kTextStepFormat = 40500;

// Puts the step and the count in place of the first two "%s" of the format
// (the language text); nothing else in it is interpreted.
std::wstring FormatSteps(std::wstring format, int current, int count)
{
    for (int value : {current, count})
    {
        // The inserted number contains no "%s", so the next search finds the format's second one.
        // For example, "Step %s of %s" with 2 and 4 gives "Step 2 of 4", while a format with a
        // single "%s" receives only the step.
        const size_t at = format.find(L"%s");
        if (at == std::wstring::npos)
            break;
        format.replace(at, 2, std::to_wstring(value));
    }
    return format;
}
} // namespace

CStepIndicator::CStepIndicator(CResources* resources) : m_resources(resources)
{
    m_page = SkinDrawing::Image(resources, 729);
    m_bar = SkinDrawing::Image(resources, 737);
    m_leftEnd = SkinDrawing::Image(resources, 794);
    m_rightEnd = SkinDrawing::Image(resources, 795);
    m_highlight = SkinDrawing::Image(resources, 744);
    m_separator = SkinDrawing::Image(resources, 742);
}

int CStepIndicator::Width() const { return SkinDrawing::UnitWidth(m_bar); }

std::wstring CStepIndicator::StepText() const
{
    std::wstring format;
    // Without resources, or with a missing or empty format, the text falls back to
    // "current/count", for example "2/4".
    if (!m_resources || m_resources->GetText(kTextStepFormat, format) != ResourceResult::Success || format.empty())
        return std::to_wstring(m_current) + L"/" + std::to_wstring(m_count);
    return FormatSteps(format, m_current, m_count);
}

void CStepIndicator::Draw(HDC dc, int x, int y)
{
    using namespace SkinDrawing;
    const int width = Width();
    // Uses integer division: a bar 200 wide with 4 steps gives segments of 50. A count of 0 gives
    // 0 and no separators.
    const int segment = m_count > 0 ? width / m_count : 0;

    const std::wstring text = StepText();
    RECT textRect{0, 0, 0, 0};
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textRect, DT_CALCRECT | DT_SINGLELINE);
    const int textWidth = textRect.right - textRect.left;
    const int textHeight = textRect.bottom - textRect.top;
    // The text is measured in the DC's current font and centred over the bar's width.
    textRect = RECT{x + (width - textWidth) / 2, y, x + (width - textWidth) / 2 + textWidth, y + textHeight};
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textRect, DT_SINGLELINE | DT_NOCLIP);

    const int barLeft = x;
    const int barTop = y + textHeight + 2;
    const HBITMAP page = m_page ? m_page->GetBitmap(CSkinImage::ColourPlane) : nullptr;
    if (m_bar)
    {
        if (page)
            ComposeOver(m_bar, page, barLeft, barTop);
        Copy(dc, m_bar, barLeft, barTop);
    }
    if (m_leftEnd && page)
    {
        ComposeOver(m_leftEnd, page, barLeft, barTop);
        Copy(dc, m_leftEnd, barLeft, barTop);
    }
    const int leftEndWidth = SkinDrawing::UnitWidth(m_leftEnd);
    const int rightEndWidth = SkinDrawing::UnitWidth(m_rightEnd);
    const int highlightLeft = barLeft + leftEndWidth;
    int highlightRight = highlightLeft;
    if (m_current > 0)
        highlightRight = m_current < m_count ? barLeft + m_current * segment : barLeft + m_count * segment - rightEndWidth;
    if (m_highlight && page)
    {
        ComposeOver(m_highlight, page, highlightLeft, barTop);
        Stretch(dc, m_highlight, highlightLeft, barTop, highlightRight - highlightLeft,
                SkinDrawing::UnitHeight(m_highlight));
    }
    if (m_rightEnd && page && m_current >= m_count)
    {
        ComposeOver(m_rightEnd, page, highlightRight, barTop);
        Copy(dc, m_rightEnd, highlightRight, barTop);
    }
    if (m_separator && m_highlight)
    {
        ComposeOver(m_separator, m_highlight->GetBitmap(CSkinImage::ColourPlane), 0, 0);
        const int separatorWidth = SkinDrawing::UnitWidth(m_separator);
        // The separator loses 3 units at top and bottom, so it starts 3 below the bar's top. It is
        // composed over the highlight's colour plane rather than the page.
        const int separatorHeight = SkinDrawing::UnitHeight(m_separator) - 6;
        for (int i = 1; i < m_count; ++i)
            StretchPart(dc, m_separator, barLeft + i * segment, barTop + 3, separatorWidth, separatorHeight,
                        RECT{0, 3, separatorWidth, 3 + separatorHeight});
    }
}
