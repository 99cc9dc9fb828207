/*
 * Tests of the window layer: binding a CWindow object to its window through the creation parameter
 * and unbinding it at WM_DESTROY, right-to-left layout, moving and hiding, tooltips, skinned image
 * buttons loaded from a setup file written to a temporary folder, and recognition of theme-change
 * messages. Most tests create windows through CreateFor with the test class or the page class. Two
 * tests change process-wide Ui state, the right-to-left flag and the resources, and set it back at
 * their end so later tests see the defaults.
 */
#include "window/ImageButton.h"
#include "window/ThemeFollow.h"
#include "window/Window.h"

#include "payload/PayloadExtractor.h"
#include "payload/PayloadResult.h"
#include "resources/Resources.h"
#include "tests/resources/PngFixtures.h"
#include "tests/support/TestFiles.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr wchar_t kTestClass[] = L"InstallerTestWindow";

// Records every message routed to it, in arrival order, and then gives each the default handling.
class CRecordingWindow : public CWindow
{
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        messages.push_back(message);
        return ::DefWindowProcW(m_hwnd, message, wParam, lParam);
    }
    bool Received(UINT message) const
    {
        return std::find(messages.begin(), messages.end(), message) != messages.end();
    }
    std::vector<UINT> messages;
};

// RoutingProc forwards messages to the object bound to the window. The result is ignored, so
// calling this from several tests is harmless: a repeated registration just fails.
void RegisterTestClass()
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &CWindow::RoutingProc;
    windowClass.hInstance = Ui::Instance();
    windowClass.lpszClassName = kTestClass;
    ::RegisterClassExW(&windowClass);
}

// The 120 by 80 size is what the Move test checks for afterwards.
HWND CreateFor(CWindow& object, const wchar_t* className = kTestClass)
{
    return ::CreateWindowExW(0, className, L"test", WS_POPUP | WS_VISIBLE, 0, 0, 120, 80, nullptr, nullptr,
                             Ui::Instance(), &object);
}

bool HasRtlStyle(HWND window) { return (::GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0; }
} // namespace

TEST(WindowRouting, BindingFollowsTheWindowsLife)
{
    RegisterTestClass();
    CRecordingWindow object;
    const HWND window = CreateFor(object);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(object.Handle(), window);
    EXPECT_EQ(CWindow::Lookup(window), &object);
    ASSERT_FALSE(object.messages.empty());
    // WM_NCCREATE arrives before the object is bound, so WM_CREATE is the first message the object
    // sees.
    EXPECT_EQ(object.messages.front(), static_cast<UINT>(WM_CREATE)) << "WM_NCCREATE gets default handling";
    EXPECT_FALSE(object.Received(WM_NCCREATE));

    ::SendMessageW(window, WM_USER + 7, 0, 0);
    EXPECT_TRUE(object.Received(WM_USER + 7));
    ::DestroyWindow(window);
    EXPECT_TRUE(object.Received(WM_DESTROY));
    // WM_NCDESTROY follows WM_DESTROY, so its absence shows the binding ended at WM_DESTROY.
    EXPECT_FALSE(object.Received(WM_NCDESTROY)) << "unbound after WM_DESTROY";
    EXPECT_EQ(CWindow::Lookup(window), nullptr);

    // A window created without an object is never routed to one.
    const HWND orphan = ::CreateWindowExW(0, kTestClass, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                          Ui::Instance(), nullptr);
    EXPECT_EQ(CWindow::Lookup(orphan), nullptr);
    ::DestroyWindow(orphan);
}

TEST(WindowRouting, LayoutFollowsTheRightToLeftFlag)
{
    ASSERT_TRUE(CWindow::RegisterPageClass());
    CRecordingWindow page;
    ASSERT_NE(CreateFor(page, kPageClassName), nullptr);
    // ApplyLayout reads the flag when called, so the style follows each change only after the next
    // call.
    Ui::SetRightToLeft(true);
    page.ApplyLayout();
    EXPECT_TRUE(HasRtlStyle(page.Handle()));
    page.ApplyLayout();
    EXPECT_TRUE(HasRtlStyle(page.Handle())) << "applying twice keeps it mirrored";
    Ui::SetRightToLeft(false);
    page.ApplyLayout();
    EXPECT_FALSE(HasRtlStyle(page.Handle()));

    page.Move(30, 40);
    RECT rect{};
    ::GetWindowRect(page.Handle(), &rect);
    EXPECT_EQ(rect.left, 30);
    EXPECT_EQ(rect.top, 40);
    EXPECT_EQ(rect.right - rect.left, 120) << "size kept";
    EXPECT_EQ(page.ClientWidth(), 120);
    // The first Hide hides a visible window and returns true; the second finds it already hidden
    // and returns false.
    EXPECT_TRUE(page.Hide());
    EXPECT_FALSE(page.Hide());
    ::DestroyWindow(page.Handle());
}

TEST(WindowRouting, Tooltips)
{
    RegisterTestClass();
    CRecordingWindow object;
    ASSERT_NE(CreateFor(object), nullptr);
    // Clearing text on a window with no tooltip must not create the tooltip window.
    object.SetTooltip(L"");
    EXPECT_EQ(object.TooltipWindow(), nullptr) << "nothing to remove, nothing created";
    object.SetTooltip(L"Next");
    const HWND tooltip = object.TooltipWindow();
    ASSERT_NE(tooltip, nullptr);
    EXPECT_EQ(::SendMessageW(tooltip, TTM_GETTOOLCOUNT, 0, 0), 1);
    object.SetTooltip(L"Cancel");
    EXPECT_EQ(object.TooltipWindow(), tooltip) << "the text is updated in place";
    object.SetTooltip(L"");
    EXPECT_EQ(object.TooltipWindow(), nullptr);
    // Removing the text keeps the tooltip window alive but takes its one tool away.
    EXPECT_EQ(::SendMessageW(tooltip, TTM_GETTOOLCOUNT, 0, 0), 0);
    ::DestroyWindow(object.Handle());
}

TEST(ImageButtons, KindsAndStates)
{
    using namespace TestFiles;
    CTempFolder place;
    // The two faces differ in width, 16 and 18, so the tests can tell from the size which image is
    // shown.
    const std::string face = EncodePng({16, 12, PNG_COLOR_TYPE_RGB, 8, std::vector<std::uint8_t>(16 * 12 * 3, 90)});
    const std::string pressed = EncodePng({18, 12, PNG_COLOR_TYPE_RGB, 8, std::vector<std::uint8_t>(18 * 12 * 3, 20)});
    // Each character is written as its low byte then a zero byte, UTF-16 little-endian for these
    // ASCII characters, after the two-byte marker.
    std::string table("\xFF\xFE", 2);
    // Each line maps an image id to a file, tab separated; 747 reuses close.png.
    for (wchar_t c : std::wstring(L"745\tclose.png\r\n746\tclose_down.png\r\n747\tclose.png\r\n"))
    {
        table += static_cast<char>(c);
        table += '\0';
    }
    WriteSetupFile(place / L"Setup.exe", {{"Installer/Graphic/Skin.icf", table},
                                          {"Installer/Graphic/close.png", face},
                                          {"Installer/Graphic/close_down.png", pressed}});
    CPayloadExtractor extractor;
    ASSERT_EQ(extractor.OpenPayloadFrom(place / L"Setup.exe", nullptr), PayloadResult::Success);
    CResources resources(&extractor);
    ASSERT_EQ(resources.LoadSkin(), ResourceResult::Success);
    Ui::SetResources(&resources);

    RegisterTestClass();
    CRecordingWindow owner;
    ASSERT_NE(CreateFor(owner), nullptr);
    CImageButton button(&owner, 638);
    ASSERT_TRUE(button.Create());
    EXPECT_EQ(CWindow::Lookup(button.Handle()), nullptr) << "a system button is never routed";
    button.SetKind(CImageButton::Close);
    // For the close kind the normal state uses image 745, and the disabled state has id 0, meaning
    // no image.
    EXPECT_EQ(button.StateImage(CImageButton::Normal), 745);
    EXPECT_EQ(button.StateImage(CImageButton::Disabled), 0);
    ASSERT_NE(button.Face(), nullptr);
    RECT rect{};
    ::GetClientRect(button.Handle(), &rect);
    EXPECT_EQ(rect.right, 16) << "sized to its face";

    ::ValidateRect(button.Handle(), nullptr);
    button.SetState(CImageButton::Normal);
    EXPECT_FALSE(::GetUpdateRect(button.Handle(), nullptr, FALSE)) << "the same state changes nothing";
    button.SetState(CImageButton::Down);
    EXPECT_TRUE(::GetUpdateRect(button.Handle(), nullptr, FALSE));
    // Down switches to close_down.png, the 18 pixel wide face.
    EXPECT_EQ(button.Face()->GetWidth(CSkinImage::ColourPlane), 18);
    button.SetState(CImageButton::Previous);
    EXPECT_EQ(button.GetState(), CImageButton::Normal) << "back to the state before Down";
    button.SetState(CImageButton::Disabled);
    EXPECT_FALSE(::IsWindowEnabled(button.Handle()));
    EXPECT_EQ(button.Face(), nullptr) << "no face for a disabled close button";
    button.SetState(CImageButton::Previous);
    EXPECT_TRUE(::IsWindowEnabled(button.Handle()));

    // The face is 16 by 12 again, so its top left lands at (60 - 8, 40 - 6) = (52, 34) in the
    // owner's client area.
    button.CenterAt(60, 40);
    ::GetWindowRect(button.Handle(), &rect);
    POINT topLeft{rect.left, rect.top};
    ::ScreenToClient(owner.Handle(), &topLeft);
    EXPECT_EQ(topLeft.x, 60 - 8);
    EXPECT_EQ(topLeft.y, 40 - 6);

    ::DestroyWindow(owner.Handle());
    // Cleared before the local resources go out of scope.
    Ui::SetResources(nullptr);
}

TEST(ThemeFollow, KnowsTheMessagesOfAThemeChange)
{
    static const wchar_t theme[] = L"WindowsThemeElement";
    static const wchar_t policy[] = L"Policy";
    const struct
    {
        UINT message;
        WPARAM wParam;
        const wchar_t* area;
        bool themeMessage;
    } cases[] = {
        {WM_SYSCOLORCHANGE, 0, nullptr, true},
        {WM_THEMECHANGED, 0, nullptr, true},
        {WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST, nullptr, true},
        {WM_SETTINGCHANGE, 0, theme, true},
        {WM_SETTINGCHANGE, 0, policy, false},
        {WM_SETTINGCHANGE, SPI_SETWORKAREA, nullptr, false},
        {WM_SETTINGCHANGE, 0, nullptr, false},
        {WM_PAINT, SPI_SETHIGHCONTRAST, nullptr, false},
    };
    // Each area pointer becomes the lParam of the message; a null area gives 0.
    for (const auto& c : cases)
        EXPECT_EQ(ThemeFollow::IsThemeMessage(c.message, c.wParam, reinterpret_cast<LPARAM>(c.area)), c.themeMessage)
            << "message " << c.message << ", wParam " << c.wParam;
}
