#include "controls/Progressbar.h"

#include "payload/PayloadExtractor.h"
#include "payload/PayloadResult.h"
#include "resources/Resources.h"
#include "tests/resources/PngFixtures.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr wchar_t kOwnerClass[] = L"ProgressbarTestOwner";

class COwner : public CWindow
{
public:
    COwner()
    {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = &CWindow::RoutingProc;
        windowClass.hInstance = Ui::Instance();
        windowClass.lpszClassName = kOwnerClass;
        ::RegisterClassExW(&windowClass);
        ::CreateWindowExW(0, kOwnerClass, L"owner", WS_POPUP, 0, 0, 400, 100, nullptr, nullptr, Ui::Instance(), this);
    }
    ~COwner() override
    {
        if (m_hwnd)
            ::DestroyWindow(m_hwnd);
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        return ::DefWindowProcW(m_hwnd, message, wParam, lParam);
    }
};

std::string SolidPng(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    std::vector<std::uint8_t> samples;
    for (int i = 0; i < width * height; ++i)
        samples.insert(samples.end(), {r, g, b});
    return EncodePng({width, height, PNG_COLOR_TYPE_RGB, 8, samples});
}

std::string Utf16Table(const std::wstring& text)
{
    std::string table("\xFF\xFE", 2);
    for (wchar_t c : text)
    {
        table += static_cast<char>(c & 0xFF);
        table += static_cast<char>(c >> 8);
    }
    return table;
}

// A skin whose bar images are plain colours: background grey, highlight
// green, start cap blue (4 pixels wide), end cap red.
class SkinnedBar : public testing::Test
{
protected:
    void SetUp() override
    {
        TestFiles::WriteSetupFile(
            m_place / L"Setup.exe",
            {{"Installer/Graphic/Skin.icf",
              Utf16Table(L"729\tpage.png\r\n730\tback.png\r\n731\tfill.png\r\n788\tstart.png\r\n820\tend.png\r\n")},
             {"Installer/Graphic/page.png", SolidPng(300, 100, 255, 255, 255)},
             {"Installer/Graphic/back.png", SolidPng(200, 10, 128, 128, 128)},
             {"Installer/Graphic/fill.png", SolidPng(8, 10, 0, 200, 0)},
             {"Installer/Graphic/start.png", SolidPng(4, 10, 0, 0, 200)},
             {"Installer/Graphic/end.png", SolidPng(4, 10, 200, 0, 0)}});
        ASSERT_EQ(m_extractor.OpenPayloadFrom(m_place / L"Setup.exe", nullptr), PayloadResult::Success);
        ASSERT_EQ(m_resources.LoadSkin(), ResourceResult::Success);
        Ui::SetResources(&m_resources);
    }
    void TearDown() override { Ui::SetResources(nullptr); }

    // Paints the bar into a 200 by 10 bitmap and returns the colour at x.
    static std::vector<COLORREF> PaintedRow(const CProgressbar& bar)
    {
        const HDC screen = ::GetDC(nullptr);
        const HDC dc = ::CreateCompatibleDC(screen);
        const HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 200, 10);
        const HGDIOBJ previous = ::SelectObject(dc, bitmap);
        bar.Paint(dc, RECT{0, 0, 200, 10});
        std::vector<COLORREF> row;
        for (int x = 0; x < 200; ++x)
            row.push_back(::GetPixel(dc, x, 5));
        ::SelectObject(dc, previous);
        ::DeleteObject(bitmap);
        ::DeleteDC(dc);
        ::ReleaseDC(nullptr, screen);
        return row;
    }

    TestFiles::CTempFolder m_place;
    CPayloadExtractor m_extractor;
    CResources m_resources{&m_extractor};
};

constexpr COLORREF kGrey = RGB(128, 128, 128);
constexpr COLORREF kGreen = RGB(0, 200, 0);
constexpr COLORREF kBlue = RGB(0, 0, 200);
constexpr COLORREF kRed = RGB(200, 0, 0);
} // namespace

TEST_F(SkinnedBar, RangeAndPositionTellWhenThePercentageChanges)
{
    COwner owner;
    CProgressbar bar(&owner, 7);
    ASSERT_NE(bar.Handle(), nullptr);
    RECT client{};
    ::GetClientRect(bar.Handle(), &client);
    EXPECT_EQ(client.right, 200) << "sized to the background image";
    EXPECT_EQ(bar.GetRange(), 500u);
    EXPECT_TRUE(bar.TakeChanged()) << "a new bar needs painting";
    EXPECT_FALSE(bar.TakeChanged());

    struct Step
    {
        const char* what;
        bool isRange;
        unsigned value;
        bool keep;
        unsigned range, position;
        bool changed;
    } steps[] = {
        {"within one percent", false, 4, false, 500, 4, false},
        {"to the next percent", false, 5, false, 500, 5, true},
        {"past the range is ignored", false, 501, false, 500, 5, false},
        {"the same position", false, 5, false, 500, 5, false},
        {"double range keeps the ratio", true, 1000, true, 1000, 10, true},
        {"the same range", true, 1000, true, 1000, 10, false},
        {"a smaller range zeroes a kept position", true, 700, true, 700, 0, false},
        {"to the end", false, 700, false, 700, 700, true},
        {"range without keeping", true, 1400, false, 1400, 700, true},
        {"no range", true, 0, true, 0, 0, true},
        {"no position without a range", false, 3, false, 0, 0, false},
        {"a range again starts at zero", true, 50, true, 50, 0, true},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        if (step.isRange)
            bar.SetRange(step.value, step.keep);
        else
            bar.SetPos(step.value);
        EXPECT_EQ(bar.GetRange(), step.range);
        EXPECT_EQ(bar.GetPos(), step.position);
        EXPECT_EQ(bar.TakeChanged(), step.changed);
    }
}

TEST_F(SkinnedBar, PaintsTheFilledPartAndTheCaps)
{
    COwner owner;
    CProgressbar bar(&owner, 7);
    bar.Move(10, 10);
    bar.SetRange(196, false);

    std::vector<COLORREF> row = PaintedRow(bar);
    EXPECT_EQ(row[0], kGrey) << "no start cap before the bar has started";
    EXPECT_EQ(row[100], kGrey);

    bar.SetStarted(true);
    bar.SetPos(98); // half of the 196 pixels after the start cap
    row = PaintedRow(bar);
    EXPECT_EQ(row[0], kBlue);
    EXPECT_EQ(row[3], kBlue);
    EXPECT_EQ(row[4], kGreen);
    EXPECT_EQ(row[101], kGreen);
    EXPECT_EQ(row[102], kGrey);
    EXPECT_EQ(row[199], kGrey) << "no end cap before the end";

    bar.SetPos(196);
    row = PaintedRow(bar);
    EXPECT_EQ(row[196], kRed) << "the end cap once full";
    EXPECT_EQ(row[199], kRed);
    EXPECT_EQ(row[195], kGreen);
}
