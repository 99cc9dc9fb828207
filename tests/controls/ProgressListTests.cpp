#include "controls/ProgressList.h"

#include "app/AppMessages.h"
#include "controls/Progressbar.h"
#include "controls/ProgressRules.h"
#include "controls/ScrollBar.h"
#include "tests/config/ConfigFixtures.h"
#include "tests/controls/MessageRecorder.h"
#include "tests/controls/TestSkin.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
constexpr COLORREF kPage = RGB(250, 250, 250);
constexpr COLORREF kTick = RGB(0, 180, 0);

// Main package PKG1, standard packages PKG2 and PKG3, add-ons PKG11..., and
// the external PKG9 without a product code.
std::wstring ConfigurationText(int addOns)
{
    std::wstring list;
    std::wstring sections;
    for (int i = 1; i <= addOns; ++i)
    {
        const std::wstring number = std::to_wstring(10 + i);
        list += (i > 1 ? L"," : L"") + (L"PKG" + number);
        sections += L"[PKG" + number + L"]\nPACKAGENAME=AddOn" + std::to_wstring(i) + L".msi\nVERSION=1." +
                    std::to_wstring(i) + L"\nPRODUCTGUID={00000000-0000-0000-0000-0000000000" + number + L"}\n";
    }
    return L"[GENERAL]\nMAINPACKAGE=PKG1\nADDONPACKAGES=" + list + L"\nTHIRDPARTYPACKAGES=PKG9\n" +
           L"[PKG1]\nPACKAGENAME=Main.msi\nVERSION=2.1\nPRODUCTGUID={00000000-0000-0000-0000-000000000001}\n"
           L"[PKG2]\nPACKAGENAME=First.msi\nVERSION=1.0\nPRODUCTGUID={00000000-0000-0000-0000-000000000002}\n"
           L"[PKG3]\nPACKAGENAME=Second.msi\nVERSION=1.0\nPRODUCTGUID={00000000-0000-0000-0000-000000000003}\n" +
           sections + L"[PKG9]\nPACKAGENAME=Tool.exe\nPACKAGETYPE=EXE\nVERSION=3.0\n";
}

// A 600 by 600 page: the list is 172 pixels high (600 - 200 - 228).
class CFakePage : public CWindow, public IProgressListHost
{
public:
    CFakePage()
    {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = &CWindow::RoutingProc;
        windowClass.hInstance = Ui::Instance();
        windowClass.lpszClassName = L"ControlTestPage";
        ::RegisterClassExW(&windowClass);
        RECT window{0, 0, 600, 600};
        ::AdjustWindowRectEx(&window, WS_POPUP | WS_VISIBLE, FALSE, 0);
        ::CreateWindowExW(0, L"ControlTestPage", L"page", WS_POPUP | WS_VISIBLE, 0, 0, window.right - window.left,
                          window.bottom - window.top, nullptr, nullptr, Ui::Instance(), this);
    }
    ~CFakePage() override
    {
        if (m_hwnd)
            ::DestroyWindow(m_hwnd);
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COMMAND)
            commands.push_back(wParam);
        return ::DefWindowProcW(m_hwnd, message, wParam, lParam);
    }

    HWND PageWindow() const override { return m_hwnd; }
    HFONT PageFont() const override { return nullptr; }
    bool InstallsPackages() const override { return installs; }
    std::wstring DisplayName(const CPackage& package) const override { return package.packageName; }
    LANGID InterfaceLanguage() const override { return 2057; }
    bool IsCancelling() const override { return false; }
    HWND CommandWindow() const override { return m_hwnd; }
    bool IsCancelLocked() const override { return locked; }
    void LockCancel() override { locked = true; }
    void EnableCancelButton(bool enabled) override { cancelButton.push_back(enabled); }
    void RepaintAroundList() override { ++repaints; }

    bool installs = true;
    bool locked = false;
    std::vector<bool> cancelButton;
    std::vector<WPARAM> commands;
    int repaints = 0;
};

std::vector<SolidImage> ProgressSkin()
{
    return {{729, 611, 550, kPage},
            {730, 350, 14, RGB(128, 128, 128)},
            {731, 4, 14, RGB(0, 200, 0)},
            {788, 7, 14, RGB(0, 0, 200)},
            {820, 7, 14, RGB(200, 0, 0)},
            {819, 20, 20, kTick},
            {976, 11, 10, RGB(200, 0, 200)},
            {970, 11, 10, RGB(200, 0, 100)}};
}

class ProgressListTest : public CSharedSkinSuite<ProgressSkin, CFakePage>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_skin->Ready());
        PumpMessages(); // what earlier tests posted to the shared page
        page.installs = true;
        page.locked = false;
        page.cancelButton.clear();
        page.commands.clear();
        page.repaints = 0;
    }
    void TearDown() override
    {
        Ui::SetConfiguration(nullptr);
        // A progress list switches every bar of the process to its width.
        CProgressbar::SetListWidthInEffect(false);
    }

    // A populated list over the configuration with that many add-ons.
    void Make(int addOns)
    {
        m_read = std::make_unique<ReadConfig>(ConfigurationText(addOns));
        Ui::SetConfiguration(&m_read->config);
        list = std::make_unique<CProgressList>(page, 200);
        list->CreateScrollParts();
        list->Move(2, 300);
        list->Populate();
    }
    int IndexOf(const wchar_t* packageName) const
    {
        for (size_t i = 0; i < m_read->config.GetPackageCount(); ++i)
            if (m_read->Package(i)->packageName == packageName)
                return static_cast<int>(i);
        ADD_FAILURE() << "no package " << packageName;
        return -1;
    }
    void Paint(CPaintTarget& target)
    {
        const RECT all{0, 0, 596, 172};
        ::FillRect(target.Dc(), &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        list->Paint(target.Dc());
    }
    const ProgressRow& RowOf(const wchar_t* packageName) const
    {
        for (size_t i = 0; i < list->RowCount(); ++i)
            if (list->Row(i).package->packageName == packageName)
                return list->Row(i);
        throw std::runtime_error("no row");
    }

    CFakePage& page = *s_window;
    std::unique_ptr<ReadConfig> m_read;
    std::unique_ptr<CProgressList> list;
};
} // namespace

TEST(ProgressRules, CombinedProgressPercentagesAndCancelling)
{
    using namespace ProgressRules;
    struct Combined
    {
        unsigned value, range;
        size_t completed, packages;
        unsigned expected;
    } combined[] = {
        {100, 200, 0, 3, 166}, {200, 200, 0, 3, 333}, {0, 50, 1, 3, 333},
        {40, 50, 2, 3, 933},   {50, 50, 2, 3, 1000},  {7, 10, 0, 1, 700},
    };
    for (const Combined& c : combined)
        EXPECT_EQ(CombinedValue(c.value, c.range, c.completed, c.packages), c.expected)
            << c.value << "/" << c.range << " after " << c.completed << " of " << c.packages;

    EXPECT_EQ(Percent(333, 1000), 33);
    EXPECT_EQ(Percent(5, 0), 0);
    EXPECT_EQ(PerMille(90, 100), 900);
    EXPECT_EQ(PerMille(5, 0), 0);
    EXPECT_EQ(PercentText(42, false), L"42 %");
    EXPECT_EQ(PercentText(42, true), L"% 42") << "Hebrew puts the sign first";

    struct Cancel
    {
        bool locked;
        int perMille, percent;
        CancelStep expected;
    } cancels[] = {
        {false, 50, 5, CancelStep::Leave},   {false, 60, 6, CancelStep::Enable}, {false, 899, 89, CancelStep::Enable},
        {false, 900, 90, CancelStep::Lock},  {true, 950, 95, CancelStep::Leave}, {true, 60, 6, CancelStep::Leave},
    };
    for (const Cancel& c : cancels)
        EXPECT_EQ(CancelStepFor(c.locked, c.perMille, c.percent), c.expected)
            << c.locked << " " << c.perMille;
}

TEST_F(ProgressListTest, RowsForTheMainPackageAndInAnInstallRunTheOthers)
{
    page.installs = false;
    Make(1);
    ASSERT_EQ(list->RowCount(), 1u) << "only the main row outside an install run";

    page.installs = true;
    Make(1);
    ASSERT_EQ(list->RowCount(), 3u);
    list->Populate();
    EXPECT_EQ(list->RowCount(), 3u) << "rows are made once";
    EXPECT_EQ(list->MainRowIndex(), 0);

    const ProgressRow& main = RowOf(L"Main.msi");
    const ProgressRow& addOn = RowOf(L"AddOn1.msi");
    const ProgressRow& external = RowOf(L"Tool.exe");
    ASSERT_TRUE(main.bar && addOn.bar);
    EXPECT_FALSE(external.bar) << "an external package shows a status line instead";
    EXPECT_EQ(::GetDlgCtrlID(main.bar->Handle()), CProgressList::kFirstBarId);
    EXPECT_EQ(::GetDlgCtrlID(addOn.bar->Handle()), CProgressList::kFirstBarId + 1);
    EXPECT_EQ(main.bar->GetRange(), 1000u);
    EXPECT_EQ(main.nameLine, L"Main.msi 2.1");
    EXPECT_EQ(external.nameLine, L"Tool.exe 3.0");
    EXPECT_NE(external.statusLine.find(L"Tool.exe"), std::wstring::npos);
    EXPECT_TRUE(main.statusLine.empty());

    EXPECT_EQ(addOn.top, 50);
    EXPECT_EQ(external.top, 100);
    EXPECT_EQ(addOn.percentageX, 40 + 450 - 55);
    CPaintTarget target(596, 172);
    Paint(target); // places the bars
    RECT bar{};
    ::GetWindowRect(addOn.bar->Handle(), &bar);
    POINT corner{bar.left, bar.top};
    ::ScreenToClient(list->Handle(), &corner);
    EXPECT_EQ(corner.x, 36);
    EXPECT_EQ(corner.y, 58);
}

TEST_F(ProgressListTest, TheMainRowShowsTheMainAndStandardPackagesTogether)
{
    Make(1);
    const int main = IndexOf(L"Main.msi");
    const int first = IndexOf(L"First.msi");
    const int second = IndexOf(L"Second.msi");
    const int addOn = IndexOf(L"AddOn1.msi");
    const CProgressbar& bar = *RowOf(L"Main.msi").bar;
    struct Step
    {
        const char* what;
        void (CProgressList::*call)(unsigned);
        int package; // for SetCurrentPackage: -1 for the others
        unsigned value;
        unsigned position;
        int percent;
    } steps[] = {
        {"the main package begins", nullptr, main, 0, 0, 0},
        {"its range", &CProgressList::SetPackageRange, -1, 200, 0, 0},
        {"half of it", &CProgressList::ReportProgress, -1, 100, 166, 16},
        {"all of it", &CProgressList::ReportProgress, -1, 200, 333, 33},
        {"the first standard package", nullptr, first, 0, 333, 33},
        {"its range", &CProgressList::SetPackageRange, -1, 50, 333, 33},
        {"half of it", &CProgressList::ReportProgress, -1, 25, 500, 50},
        {"the second standard package", nullptr, second, 0, 500, 50},
        {"most of it", &CProgressList::ReportProgress, -1, 40, 933, 93},
        {"on to the add-on: all three done", nullptr, addOn, 0, 1000, 100},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        if (step.call)
            (list.get()->*step.call)(step.value);
        else
            list->SetCurrentPackage(step.package);
        EXPECT_EQ(bar.GetPos(), step.position);
        EXPECT_EQ(RowOf(L"Main.msi").shownPercentage, step.percent);
    }
    EXPECT_EQ(list->CompletedCount(), 3u);
    EXPECT_EQ(list->CurrentRowIndex(), 1);
}

TEST_F(ProgressListTest, CancellingIsOfferedPastFiveAndTakenAwayAtNinetyPercent)
{
    Make(1);
    list->SetCurrentPackage(IndexOf(L"AddOn1.msi"));
    list->SetPackageRange(100);
    struct Step
    {
        unsigned value;
        std::vector<bool> buttonCalls;
        bool locked;
    } steps[] = {
        {3, {}, false},
        {6, {true}, false},
        {89, {true}, false},
        {90, {false}, true},
        {95, {}, true},  // stays disabled
        {500, {}, true}, // past the range: ignored
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.value);
        page.cancelButton.clear();
        list->ReportProgress(step.value);
        EXPECT_EQ(page.cancelButton, step.buttonCalls);
        EXPECT_EQ(page.locked, step.locked);
    }
    PumpMessages();
    ASSERT_EQ(page.commands.size(), 1u) << "told once";
    EXPECT_EQ(page.commands[0], static_cast<WPARAM>(AppCommand::DismissAlert));
    EXPECT_EQ(RowOf(L"AddOn1.msi").bar->GetPos(), 95u);
}

TEST_F(ProgressListTest, AnExternalRowShowsItsStatusUntilTheRunMovesPastIt)
{
    Make(1);
    const ProgressRow& external = RowOf(L"Tool.exe");
    const int tickX = external.percentageX - 45 + 10;
    const int tickY = external.top + 7 - 5 + 10;
    CPaintTarget before(596, 172);
    Paint(before);
    EXPECT_NE(before.At(tickX, tickY), kTick);
    int statusPixels = 0;
    for (int x = 108; x < 300; ++x)
        for (int y = external.top + 7; y < external.top + 30; ++y)
            statusPixels += before.At(x, y) != RGB(255, 255, 255);
    EXPECT_GT(statusPixels, 20) << "the status line is written";

    list->SetCurrentPackage(IndexOf(L"Tool.exe"));
    list->SetCurrentPackage(IndexOf(L"AddOn1.msi"));
    EXPECT_EQ(external.shownPercentage, 100);
    CPaintTarget after(596, 172);
    Paint(after);
    EXPECT_EQ(after.At(tickX, tickY), kTick);
    EXPECT_EQ(after.At(200, external.top + 15), RGB(255, 255, 255)) << "no status line once done";
}

TEST_F(ProgressListTest, ScrollPartsAppearOnlyWhenTheRowsDoNotFit)
{
    Make(1); // three rows: the last ends at 100 + 24, inside 172
    CPaintTarget target(596, 172);
    Paint(target);
    EXPECT_FALSE(list->ScrollPartsVisible());
    EXPECT_FALSE(::IsWindowVisible(list->ScrollBar()->Handle()));
    EXPECT_EQ(page.repaints, 0);

    Make(5); // seven rows
    Paint(target);
    ASSERT_TRUE(list->ScrollPartsVisible());
    EXPECT_EQ(page.repaints, 1);
    EXPECT_EQ(list->ScrollBar()->Maximum(), 6 * 50);

    const int fourth = IndexOf(L"AddOn4.msi"); // row 4
    list->SetCurrentPackage(fourth);
    EXPECT_EQ(list->TopRow(), 4);
    EXPECT_EQ(list->ScrollOffset(), 200);
    EXPECT_EQ(list->ScrollBar()->GetPos(), 200);
    EXPECT_EQ(RowOf(L"AddOn4.msi").top, 0);
    Paint(target);
    RECT bar{};
    ::GetWindowRect(RowOf(L"AddOn4.msi").bar->Handle(), &bar);
    POINT corner{bar.left, bar.top};
    ::ScreenToClient(list->Handle(), &corner);
    EXPECT_EQ(corner.y, 8) << "the bars move with the rows at the next paint";

    ::SendMessageW(list->Handle(), WM_COMMAND, MAKEWPARAM(CProgressList::kUpArrowId, BN_CLICKED), 0);
    EXPECT_EQ(list->TopRow(), 3);
    ::SendMessageW(list->Handle(), WM_COMMAND, MAKEWPARAM(CProgressList::kDownArrowId, BN_CLICKED), 0);
    ::SendMessageW(list->Handle(), WM_COMMAND, MAKEWPARAM(CProgressList::kDownArrowId, BN_CLICKED), 0);
    EXPECT_EQ(list->TopRow(), 5);

    // Dragging the thumb into the band of row 1.
    list->ScrollBar()->SetPos(70);
    ::SendMessageW(list->Handle(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 70), 0);
    EXPECT_EQ(list->TopRow(), 1);
    EXPECT_EQ(list->ScrollOffset(), 50);
}
