/*
 * Tests the skinned static bitmap and static text controls. They cover how the controls compose
 * images over a background, size themselves on a first paint, draw and drop a focus frame, choose
 * colour, font and wrapping, cut long texts and destroy their windows with their objects. Fixture
 * tests share one skin of two solid images and one owner that counts background erasures. Each
 * test creates its controls on that owner. CPaintable exposes Paint so a control can be rendered
 * into a test bitmap; other tests let the control paint on screen through UpdateWindow.
 */
#include "controls/FocusFrame.h"
#include "controls/StaticBitmap.h"
#include "controls/StaticText.h"

#include "config/Configuration.h"
#include "resources/Fonts.h"
#include "resources/SkinImage.h"
#include "tests/config/ConfigFixtures.h"
#include "tests/controls/TestSkin.h"
#include "tests/resources/PngFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace
{
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(200, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 200);
constexpr COLORREF kGreen = RGB(0, 160, 0);
constexpr COLORREF kTextColour = RGB(180, 20, 90);
constexpr long kSolidImage = 900;
constexpr long kBackgroundImage = 901;

std::vector<SolidImage> StaticSkin() { return {{kSolidImage, 20, 10, kGreen}, {kBackgroundImage, 60, 40, kBlue}}; }

// 40 by 20 pixels: the left half opaque red, the right half fully transparent.
std::unique_ptr<CSkinImage> HalfTransparentImage()
{
    PngSpec spec;
    spec.width = 40;
    spec.height = 20;
    spec.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    // Alpha is 255 for columns 0..19 and 0 from column 20 on, so at (30, 5) whatever lies beneath
    // shows through.
    for (int y = 0; y < spec.height; ++y)
        for (int x = 0; x < spec.width; ++x)
            spec.samples.insert(spec.samples.end(),
                                {GetRValue(kRed), GetGValue(kRed), GetBValue(kRed), std::uint8_t(x < 20 ? 255 : 0)});
    const std::string png = EncodePng(spec);
    auto image = std::make_unique<CSkinImage>();
    // Returns null when the encoded PNG does not load; the test asserts against null before using
    // the image.
    if (!image->LoadFromMemory(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()))
        return nullptr;
    return image;
}

// 60 by 40 pixels of blue with a black band across the top 10 rows, as a
// page's caption band lies above its body.
std::unique_ptr<CSkinImage> BandedBackground()
{
    // Rows 0..9 are black and the rest blue at 200. A background drawn at the control's offset of
    // (10, 10) shows only blue beneath the control, while one drawn from the image's top left
    // would show black.
    PngSpec spec;
    spec.width = 60;
    spec.height = 40;
    spec.colourType = PNG_COLOR_TYPE_RGB;
    for (int y = 0; y < spec.height; ++y)
        for (int x = 0; x < spec.width; ++x)
            spec.samples.insert(spec.samples.end(), {0, 0, std::uint8_t(y < 10 ? 0 : 200)});
    const std::string png = EncodePng(spec);
    auto image = std::make_unique<CSkinImage>();
    if (!image->LoadFromMemory(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()))
        return nullptr;
    return image;
}

// The owner's window; counts how often its background is erased.
class CErasingOwner : public CTestOwner
{
public:
    // Counts each erase and then passes every message on, so the owner otherwise behaves as a
    // plain test owner.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_ERASEBKGND)
            ++erased;
        return CTestOwner::WindowProc(message, wParam, lParam);
    }
    int erased = 0;
};

// Lets a test paint a control into a bitmap of its own.
template <typename Control>
class CPaintable : public Control
{
public:
    using Control::Control;
    using Control::Paint;
};

// How many pixels of the row have the colour.
int CountInRow(const CPaintTarget& target, int y, int width, COLORREF colour)
{
    int count = 0;
    for (int x = 0; x < width; ++x)
        count += target.At(x, y) == colour;
    return count;
}

// Returns the client width and height, read from right and bottom because a client rectangle
// starts at 0, 0.
SIZE ClientSize(HWND window)
{
    RECT client{};
    ::GetClientRect(window, &client);
    return SIZE{client.right, client.bottom};
}

class StaticControlTest : public CSharedSkinSuite<StaticSkin, CErasingOwner>
{
protected:
    // Gives the focus to the owner so each test's controls start unfocused.
    void SetUp() override
    {
        ASSERT_TRUE(s_skin->Ready());
        ASSERT_NE(s_window->Handle(), nullptr);
        ::SetFocus(s_window->Handle());
    }
    HWND Owner() const { return s_window->Handle(); }
    // The pointer starts null, so the result is null unless GetImage stores an image for the id.
    CSkinImage* Image(long id) const
    {
        CSkinImage* image = nullptr;
        s_skin->Resources()->GetImage(id, &image);
        return image;
    }
};
} // namespace

// Each case paints a fresh 40 by 20 bitmap, placed at (10, 10), into a 40 by 20 target. Where the
// control draws nothing the target stays black. The last two cases show that without either image
// nothing is painted at all. The solid case shows that the background is not drawn beside an
// opaque image's 20 by 10 area.
TEST_F(StaticControlTest, BitmapShowsItsImageComposedOverTheBackgroundOnly)
{
    const std::unique_ptr<CSkinImage> halfTransparent = HalfTransparentImage();
    const std::unique_ptr<CSkinImage> banded = BandedBackground();
    ASSERT_NE(halfTransparent, nullptr);
    ASSERT_NE(banded, nullptr);
    struct Case
    {
        const char* what;
        CSkinImage* image;
        CSkinImage* background;
        COLORREF left, right; // at (5, 5) and (30, 5)
    } cases[] = {
        {"composed over the background", halfTransparent.get(), Image(kBackgroundImage), kRed, kBlue},
        // The control sits at (10, 10) of its owner: beneath it lies the
        // blue body, not the black band at the background's top.
        {"over the part beneath the control", halfTransparent.get(), banded.get(), kRed, kBlue},
        {"an opaque image as it is", Image(kSolidImage), Image(kBackgroundImage), kGreen, kBlack},
        {"no background: nothing", halfTransparent.get(), nullptr, kBlack, kBlack},
        {"no image: nothing", nullptr, Image(kBackgroundImage), kBlack, kBlack},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CPaintable<CStaticBitmap> bitmap(L"picture");
        ASSERT_TRUE(bitmap.Create(Owner(), RECT{10, 10, 50, 30}, 651, Ui::Instance()));
        bitmap.SetImage(c.image);
        bitmap.SetBackgroundImage(c.background);
        CPaintTarget target(40, 20);
        bitmap.Paint(target.Dc());
        EXPECT_EQ(target.At(5, 5), c.left);
        EXPECT_EQ(target.At(30, 5), c.right) << "the solid image is 20 by 10 pixels";
        EXPECT_EQ(CountInRow(target, 0, 40, FocusFrame::kColour), 0) << "no frame without focus";
    }
}

// The control starts at 70 by 50. Only an auto-sized bitmap that has an image changes size, and
// only when UpdateWindow drives its first paint. Its top left stays at (30, 40). The screen read
// checks the real paint, not just the size.
TEST_F(StaticControlTest, BitmapTakesTheImageSizeOnItsFirstPaintWhenAutoSized)
{
    struct Case
    {
        const char* what;
        bool autoSize;
        bool withImage;
        SIZE expected;
    } cases[] = {
        {"auto-sized to the 20 by 10 image", true, true, {20, 10}},
        {"auto-size without an image keeps the size", true, false, {70, 50}},
        {"without auto-size", false, true, {70, 50}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CStaticBitmap bitmap(L"picture");
        ASSERT_TRUE(bitmap.Create(Owner(), RECT{30, 40, 100, 90}, 651, Ui::Instance()));
        bitmap.SetImage(c.withImage ? Image(kSolidImage) : nullptr);
        bitmap.SetBackgroundImage(Image(kBackgroundImage));
        bitmap.SetAutoSize(c.autoSize);
        ::UpdateWindow(bitmap.Handle());
        const SIZE size = ClientSize(bitmap.Handle());
        EXPECT_EQ(size.cx, c.expected.cx);
        EXPECT_EQ(size.cy, c.expected.cy);
        const RECT place = bitmap.GetRect();
        EXPECT_EQ(place.left, 30);
        EXPECT_EQ(place.top, 40);
        EXPECT_EQ(place.right, 30 + c.expected.cx);
        EXPECT_EQ(place.bottom, 40 + c.expected.cy);
        if (c.withImage)
        {
            HDC dc = ::GetDC(bitmap.Handle());
            EXPECT_EQ(::GetPixel(dc, 5, 5), kGreen) << "painted on the screen";
            ::ReleaseDC(bitmap.Handle(), dc);
        }
    }
}

// Both static controls take the focus, frame themselves while they have it
// and have the owner repaint their place when it goes: the bitmap without
// erasing (it covers its place), the text with erasing.
TEST_F(StaticControlTest, FocusDrawsTheFrameAndLeavingRepaintsTheOwnerUnderneath)
{
    CPaintable<CStaticBitmap> bitmap(L"picture");
    CPaintable<CStaticText> text(L"words");
    ASSERT_TRUE(bitmap.Create(Owner(), RECT{10, 10, 50, 30}, 651, Ui::Instance()));
    ASSERT_TRUE(text.Create(Owner(), RECT{60, 10, 100, 30}, 650, Ui::Instance()));
    struct Case
    {
        const char* what;
        CStaticControl* control;
        std::function<void(HDC)> paint;
        bool ownerErased;
    } cases[] = {
        {"static bitmap", &bitmap, [&](HDC dc) { bitmap.Paint(dc); }, false},
        {"static text", &text, [&](HDC dc) { text.Paint(dc); }, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ::SetFocus(c.control->Handle());
        EXPECT_TRUE(c.control->IsFocused());
        CPaintTarget focused(40, 20);
        c.paint(focused.Dc());
        // Counted along row 0: more than 5 pixels shows a frame is there, and fewer than all 40
        // shows it is broken into dots.
        const int framePixels = CountInRow(focused, 0, 40, FocusFrame::kColour);
        EXPECT_GT(framePixels, 5) << "a frame along the top edge";
        EXPECT_LT(framePixels, 40) << "dotted";
        EXPECT_GT(CountInRow(focused, 19, 40, FocusFrame::kColour), 5) << "and along the bottom edge";

        ::UpdateWindow(Owner());
        s_window->erased = 0;
        ::SetFocus(Owner());
        EXPECT_FALSE(c.control->IsFocused());
        RECT pending{};
        // FALSE asks for the region without erasing it now, which leaves the erase count to the
        // paint that follows.
        ASSERT_TRUE(::GetUpdateRect(Owner(), &pending, FALSE)) << "the owner's area under the control";
        const RECT place = c.control->GetRect();
        EXPECT_TRUE(::EqualRect(&pending, &place));
        ::UpdateWindow(Owner());
        EXPECT_EQ(s_window->erased > 0, c.ownerErased);

        CPaintTarget unfocused(40, 20);
        c.paint(unfocused.Dc());
        EXPECT_EQ(CountInRow(unfocused, 0, 40, FocusFrame::kColour), 0) << "no frame after the focus left";
    }
}

// The expected size comes from measuring "Hello" and one line with the control's own font at
// height 15. The first paint after SetAutoSize shrinks the 200 by 100 rectangle to one line of the
// word. SetText alone keeps that size. A second SetAutoSize measures within the one-word width, so
// four words wrap to four lines. MoveTo then shifts the control without resizing it, and the
// window's screen rectangle mapped into the owner must match GetRect.
TEST_F(StaticControlTest, TextIsSizedToItselfOnTheFirstPaintOnly)
{
    CStaticText text(L"Hello");
    ASSERT_TRUE(text.Create(Owner(), RECT{10, 10, 210, 110}, 650, Ui::Instance()));
    LOGFONTW font{};
    ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
    font.lfHeight = 15;
    text.SetFont(font);

    SIZE word{};
    int lineHeight = 0;
    {
        HDC dc = ::GetDC(text.Handle());
        HGDIOBJ previous = ::SelectObject(dc, text.Font());
        ::GetTextExtentPoint32W(dc, L"Hello", 5, &word);
        TEXTMETRICW metrics{};
        ::GetTextMetricsW(dc, &metrics);
        lineHeight = metrics.tmHeight;
        ::SelectObject(dc, previous);
        ::ReleaseDC(text.Handle(), dc);
    }

    text.SetAutoSize(true);
    ::UpdateWindow(text.Handle());
    SIZE size = ClientSize(text.Handle());
    EXPECT_EQ(size.cx, word.cx) << "as wide as the text";
    EXPECT_EQ(size.cy, lineHeight) << "one line";
    EXPECT_EQ(text.GetRect().right, 10 + word.cx);

    text.SetText(L"Hello Hello Hello Hello");
    ::UpdateWindow(text.Handle());
    size = ClientSize(text.Handle());
    EXPECT_EQ(size.cx, word.cx) << "a new text does not resize by itself";
    EXPECT_EQ(size.cy, lineHeight);

    text.SetAutoSize(true);
    ::UpdateWindow(text.Handle());
    size = ClientSize(text.Handle());
    EXPECT_EQ(size.cx, word.cx) << "measured within its present width";
    EXPECT_EQ(size.cy, 4 * lineHeight) << "one word a line";

    text.MoveTo(40, 50);
    const RECT place = text.GetRect();
    EXPECT_EQ(place.left, 40);
    EXPECT_EQ(place.top, 50);
    EXPECT_EQ(place.bottom, 50 + 4 * lineHeight);
    RECT onScreen{};
    ::GetWindowRect(text.Handle(), &onScreen);
    ::MapWindowPoints(nullptr, Owner(), reinterpret_cast<POINT*>(&onScreen), 2);
    EXPECT_TRUE(::EqualRect(&onScreen, &place));
}

TEST_F(StaticControlTest, TextIsDrawnInTheConfiguredColourAndWrapped)
{
    // The text colour comes from configuration read from this INI text. It is set only around the
    // paint and cleared before read's configuration goes away.
    ReadConfig read(L"[GENERAL]\nTEXTCOLOR=180,20,90\n");
    ASSERT_EQ(read.config.GetTextColor(), kTextColour);
    Ui::SetConfiguration(&read.config);
    // Eight words cannot fit one line of 80 pixels, so coloured pixels below the first line's
    // height show the wrap.
    CPaintable<CStaticText> text(L"Wide wide wide wide wide wide wide wide");
    ASSERT_TRUE(text.Create(Owner(), RECT{0, 0, 80, 60}, 650, Ui::Instance()));
    CPaintTarget target(80, 60);
    text.Paint(target.Dc());
    Ui::SetConfiguration(nullptr);

    int coloured = 0, lastColouredRow = -1;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x)
            if (target.At(x, y) == kTextColour)
            {
                ++coloured;
                lastColouredRow = y;
            }
    EXPECT_GT(coloured, 20);
    TEXTMETRICW metrics{};
    {
        HDC dc = ::GetDC(text.Handle());
        HGDIOBJ previous = ::SelectObject(dc, text.Font());
        ::GetTextMetricsW(dc, &metrics);
        ::SelectObject(dc, previous);
        ::ReleaseDC(text.Handle(), dc);
    }
    EXPECT_GT(lastColouredRow, metrics.tmHeight) << "wrapped onto more lines";
}

TEST_F(StaticControlTest, DefaultFontIsTheSkinFaceOrTheWholeSystemFont)
{
    LOGFONTW system{};
    ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof system, &system);
    // Saves the process font settings and restores them at the end, because the cases change them
    // for every control. With the skin face chosen the font is Tahoma at 15 pixels. With the
    // system font chosen it copies the face and height of DEFAULT_GUI_FONT. Either way the control
    // holds a font object of its own.
    const FontState saved = ProcessFonts();
    struct Case
    {
        const char* what;
        bool useSystemFont;
        const wchar_t* face;
        LONG height;
    } cases[] = {
        {"skin face at 15 pixels", false, L"Tahoma", 15},
        {"system font with its own height", true, system.lfFaceName, system.lfHeight},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ProcessFonts().useSystemFont = c.useSystemFont;
        ProcessFonts().skinFace = L"Tahoma";
        CStaticText text(L"words");
        text.SetDefaultFont();
        LOGFONTW chosen{};
        ASSERT_NE(::GetObjectW(text.Font(), sizeof chosen, &chosen), 0);
        EXPECT_EQ(chosen.lfHeight, c.height);
        EXPECT_STREQ(chosen.lfFaceName, c.face);
        EXPECT_NE(text.Font(), ::GetStockObject(DEFAULT_GUI_FONT)) << "a font of its own";
    }
    ProcessFonts() = saved;
}

// A 3000-character text is cut to 2047 characters in the object and in the window name, and again
// when SetText passes 3001. The bitmap cuts its text even before any window exists.
TEST_F(StaticControlTest, TextsAreCutAt2047Characters)
{
    const std::wstring longText(3000, L'x');
    CStaticText text(longText);
    ASSERT_TRUE(text.Create(Owner(), RECT{0, 0, 50, 20}, 650, Ui::Instance()));
    EXPECT_EQ(text.Text().size(), 2047u);
    EXPECT_EQ(::GetWindowTextLengthW(text.Handle()), 2047) << "the window name";
    text.SetText(longText + L"y");
    EXPECT_EQ(::GetWindowTextLengthW(text.Handle()), 2047);
    CStaticBitmap bitmap(longText);
    EXPECT_EQ(bitmap.Text().size(), 2047u);
}

// Both windows are created inside the block, where the class names, the text's control id and its
// tab stop are checked. Once the objects are destroyed at the block's end, their handles must no
// longer name windows.
TEST_F(StaticControlTest, ControlsGoWithTheirObjects)
{
    HWND bitmapWindow = nullptr, textWindow = nullptr;
    {
        CStaticBitmap bitmap(L"picture");
        CStaticText text(L"words");
        ASSERT_TRUE(bitmap.Create(Owner(), RECT{0, 0, 10, 10}, 651, Ui::Instance()));
        ASSERT_TRUE(text.Create(Owner(), RECT{0, 0, 10, 10}, 650, Ui::Instance()));
        bitmapWindow = bitmap.Handle();
        textWindow = text.Handle();
        wchar_t className[32] = {};
        ::GetClassNameW(bitmapWindow, className, 32);
        EXPECT_STREQ(className, L"VStaticBitmap");
        ::GetClassNameW(textWindow, className, 32);
        EXPECT_STREQ(className, L"VStaticText");
        EXPECT_EQ(::GetDlgCtrlID(textWindow), 650);
        EXPECT_TRUE(::GetWindowLongPtrW(textWindow, GWL_STYLE) & WS_TABSTOP);
    }
    EXPECT_FALSE(::IsWindow(bitmapWindow));
    EXPECT_FALSE(::IsWindow(textWindow));
}
