/*
 * Checks the install page's progress list and the rule and layout functions it rests on.
 * ProgressRules turns package progress into per-mille bar values, percentages and cancel-button
 * steps. ProgressRowLayout places each 50-pixel row's image, name, bar, status and percentage, and
 * mirrors them for right-to-left. The fixture parses a generated configuration and makes a list on
 * a shared fake page. The page implements the host interface and records the commands,
 * cancel-button calls, lock and repaints the list asks of it. Tests then drive the list through
 * SetCurrentPackage, SetPackageRange, ReportProgress and UndoPackage, and paint it, because
 * painting is what moves the bars and shows the scroll parts.
 */
#include "controls/ProgressList.h"

#include "base/AppMessages.h"
#include "controls/Progressbar.h"
#include "controls/ProgressRowLayout.h"
#include "controls/ProgressRules.h"
#include "controls/ScrollBar.h"
#include "tests/config/ConfigFixtures.h"
#include "tests/controls/MessageRecorder.h"
#include "tests/controls/TestSkin.h"
#include "tests/resources/PngFixtures.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// kPage is the page background image's colour in the skin; kTick is the colour of the tick image,
// looked for to tell a finished row.
constexpr COLORREF kPage = RGB(250, 250, 250);
constexpr COLORREF kTick = RGB(0, 180, 0);
// The package images are red on their left half and blue on their right, so
// a picture turned round shows.
constexpr COLORREF kImageLeft = RGB(220, 0, 0);
constexpr COLORREF kImageRight = RGB(0, 0, 220);

// Main package PKG1, standard packages PKG2 and PKG3, add-ons PKG11..., and
// the external PKG9 without a product code. The main package has a 32 by 32
// image, the add-ons share one of 64 by 64, the external package has none.
std::wstring ConfigurationText(int addOns)
{
    // For i = 1 this adds key PKG11 with AddOn1.msi, version 1.1 and a product code ending in 11.
    // Every add-on shares directory AddOn and image addon.png.
    std::wstring list;
    std::wstring sections;
    for (int i = 1; i <= addOns; ++i)
    {
        const std::wstring number = std::to_wstring(10 + i);
        list += (i > 1 ? L"," : L"") + (L"PKG" + number);
        sections += L"[PKG" + number + L"]\nPACKAGENAME=AddOn" + std::to_wstring(i) +
                    L".msi\nPACKAGEDIRECTORY=AddOn\nICONFILE=addon.png\nVERSION=1." +
                    std::to_wstring(i) + L"\nPRODUCTGUID={00000000-0000-0000-0000-0000000000" + number + L"}\n";
    }
    // PKG2 and PKG3 have neither a directory nor an image, and PKG9 is typed EXE with no
    // PRODUCTGUID line.
    return L"[GENERAL]\nMAINPACKAGE=PKG1\nADDONPACKAGES=" + list + L"\nTHIRDPARTYPACKAGES=PKG9\n" +
           L"[PKG1]\nPACKAGENAME=Main.msi\nPACKAGEDIRECTORY=Main\nICONFILE=main.png\nVERSION=2.1\n"
           L"PRODUCTGUID={00000000-0000-0000-0000-000000000001}\n"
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
        // Grows 600 by 600 by the popup frame so the client area is exactly 600 by 600; passing
        // this lets RoutingProc reach WindowProc.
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
        // Keeps only the wParam of WM_COMMAND; posted commands show up here only after a pump.
        if (message == WM_COMMAND)
            commands.push_back(wParam);
        return ::DefWindowProcW(m_hwnd, message, wParam, lParam);
    }

    // The page serves as both page and command window; DisplayName returns the raw package name,
    // so name lines read like "Main.msi 2.1".
    HWND PageWindow() const override { return m_hwnd; }
    HFONT PageFont() const override { return nullptr; }
    bool InstallsPackages() const override { return installs; }
    std::wstring DisplayName(const CPackage& package) const override { return package.packageName; }
    LANGID InterfaceLanguage() const override { return 2057; }
    bool IsCancelling() const override { return false; }
    HWND CommandWindow() const override { return m_hwnd; }
    // The lock set by LockCancel is what IsCancelLocked reports, so it persists across reports
    // until SetUp clears it.
    bool IsCancelLocked() const override { return locked; }
    void LockCancel() override { locked = true; }
    // Each call is kept in order with its argument, so a test can compare the whole sequence of
    // cancel-button changes.
    void EnableCancelButton(bool enabled) override { cancelButton.push_back(enabled); }
    void RepaintAroundList() override { ++repaints; }

    // Public state the tests set and read; SetUp resets it, because one page serves the whole
    // suite.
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

TestFiles::ArchiveEntry HalvedImage(const std::string& path, int size)
{
    std::vector<std::uint8_t> samples;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const COLORREF colour = x < size / 2 ? kImageLeft : kImageRight;
            samples.insert(samples.end(), {GetRValue(colour), GetGValue(colour), GetBValue(colour)});
        }
    return {path, EncodePng({size, size, PNG_COLOR_TYPE_RGB, 8, samples})};
}

std::vector<TestFiles::ArchiveEntry> PackageImages()
{
    // The paths follow Packages/<PACKAGEDIRECTORY>/Graphic/<ICONFILE> from the configuration: 32
    // pixels for the main package, 64 for the add-ons.
    return {HalvedImage("Packages/Main/Graphic/main.png", 32), HalvedImage("Packages/AddOn/Graphic/addon.png", 64)};
}

class ProgressListTest : public CSharedSkinSuite<ProgressSkin, CFakePage, PackageImages>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_skin->Ready());
        // Dispatches commands posted during earlier tests before the counters are cleared, so they
        // are not counted here.
        PumpMessages(); // what earlier tests posted to the shared page
        page.installs = true;
        page.locked = false;
        page.cancelButton.clear();
        page.commands.clear();
        page.repaints = 0;
    }
    void TearDown() override
    {
        // Restores process-wide state, so one test's configuration, direction or bar width does
        // not carry into the next.
        Ui::SetConfiguration(nullptr);
        Ui::SetRightToLeft(false);
        // A progress list switches every bar of the process to its width.
        CProgressbar::SetListWidthInEffect(false);
    }

    // A populated list over the configuration with that many add-ons.
    void Make(int addOns)
    {
        // Each call replaces both the configuration and the list, so a test can start over
        // mid-way, as the rollback and scroll tests do.
        m_read = std::make_unique<ReadConfig>(ConfigurationText(addOns));
        Ui::SetConfiguration(&m_read->config);
        list = std::make_unique<CProgressList>(page, 200);
        list->CreateScrollParts();
        list->Move(2, 300);
        list->Populate();
    }
    int IndexOf(const wchar_t* packageName) const
    {
        // Indices follow the configuration's package order; a missing name records a failure but
        // carries on with -1.
        for (size_t i = 0; i < m_read->config.GetPackageCount(); ++i)
            if (m_read->Package(i)->packageName == packageName)
                return static_cast<int>(i);
        ADD_FAILURE() << "no package " << packageName;
        return -1;
    }
    void Paint(CPaintTarget& target)
    {
        // Whites out the whole list area first, so every pixel the list leaves unpainted reads
        // white; the ink counts depend on this.
        const RECT all{0, 0, 596, 172};
        ::FillRect(target.Dc(), &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        list->Paint(target.Dc());
    }
    const ProgressRow& RowOf(const wchar_t* packageName) const
    {
        for (size_t i = 0; i < list->RowCount(); ++i)
            if (list->Row(i).package->packageName == packageName)
                return list->Row(i);
        // Throws, ending the test, rather than returning a reference to nothing.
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
    // The value is ((completed + value / range) / packages) * 1000, truncated. For example, 100 of
    // 200 after 0 of 3 gives 0.5 / 3, so 166; 40 of 50 after 2 of 3 gives 2.8 / 3, so 933; 0 of 50
    // after 1 of 3 gives 333.
    for (const Combined& c : combined)
        EXPECT_EQ(CombinedValue(c.value, c.range, c.completed, c.packages), c.expected)
            << c.value << "/" << c.range << " after " << c.completed << " of " << c.packages;

    // Percent truncates, so 333 per 1000 is 33; a zero total gives 0 rather than a division.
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
    // Unlocked, 5 % leaves the button, 6 % up to 89 % enables it, and 90 % locks it; once locked
    // the step is always Leave.
    for (const Cancel& c : cancels)
        EXPECT_EQ(CancelStepFor(c.locked, c.perMille, c.percent), c.expected)
            << c.locked << " " << c.perMille;
}

TEST_F(ProgressListTest, RowsForTheMainPackageAndInAnInstallRunTheOthers)
{
    page.installs = false;
    Make(1);
    // Outside an install run only the main row is made; in one, the rows are main, add-on and
    // external, while the standard packages get no rows of their own.
    ASSERT_EQ(list->RowCount(), 1u) << "only the main row outside an install run";

    page.installs = true;
    Make(1);
    ASSERT_EQ(list->RowCount(), 3u);
    // Populating again adds no rows.
    list->Populate();
    EXPECT_EQ(list->RowCount(), 3u) << "rows are made once";
    EXPECT_EQ(list->MainRowIndex(), 0);

    const ProgressRow& main = RowOf(L"Main.msi");
    const ProgressRow& addOn = RowOf(L"AddOn1.msi");
    const ProgressRow& external = RowOf(L"Tool.exe");
    ASSERT_TRUE(main.bar && addOn.bar);
    EXPECT_FALSE(external.bar) << "an external package shows a status line instead";
    // Bar ids are consecutive from kFirstBarId in row order; the main bar counts in per mille.
    EXPECT_EQ(::GetDlgCtrlID(main.bar->Handle()), CProgressList::kFirstBarId);
    EXPECT_EQ(::GetDlgCtrlID(addOn.bar->Handle()), CProgressList::kFirstBarId + 1);
    EXPECT_EQ(main.bar->GetRange(), 1000u);
    EXPECT_EQ(main.nameLine, L"Main.msi 2.1");
    EXPECT_EQ(external.nameLine, L"Tool.exe 3.0");
    EXPECT_NE(external.statusLine.find(L"Tool.exe"), std::wstring::npos);
    EXPECT_TRUE(main.statusLine.empty());

    // Rows lie 50 pixels apart: the add-on at row 1 starts at 50 and the external package at row 2
    // at 100.
    EXPECT_EQ(addOn.places.top, 50);
    EXPECT_EQ(external.places.top, 100);
    EXPECT_EQ(addOn.places.percentageX, 76 + 4 + 450 - 55);
    EXPECT_TRUE(main.packageImage && addOn.packageImage) << "read from the packages' Graphic folders";
    EXPECT_FALSE(external.packageImage) << "no ICONFILE, and the skin has no stand-in";
    CPaintTarget target(596, 172);
    // Bars are moved only when painting; the add-on bar lands at x 76 and at y 50 + 24 = 74.
    Paint(target); // places the bars
    RECT bar{};
    ::GetWindowRect(addOn.bar->Handle(), &bar);
    POINT corner{bar.left, bar.top};
    ::ScreenToClient(list->Handle(), &corner);
    EXPECT_EQ(corner.x, 76) << "after the package image";
    EXPECT_EQ(corner.y, 74) << "under the name line";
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
        // A null member pointer marks a SetCurrentPackage step.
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
    // Main with range 200: 100 gives 0.5 / 3, so 166 (16 %); 200 gives 333. First begins with one
    // done, 333; 25 of 50 gives 1.5 / 3, so 500. Second sets no range of its own, so 40 counts
    // against First's 50: 2.8 / 3, so 933. Moving on to the add-on completes all three, 1000.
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
    // The current row is now the add-on's, row 1.
    EXPECT_EQ(list->CurrentRowIndex(), 1);
}

TEST_F(ProgressListTest, ARollbackTakesEachRemovedPackagesShareBackWithoutOfferingCancel)
{
    Make(1);
    const int main = IndexOf(L"Main.msi");
    const int first = IndexOf(L"First.msi");
    const int second = IndexOf(L"Second.msi");
    const int addOn = IndexOf(L"AddOn1.msi");
    // Main, First and Second installed; the add-on fails at 40 %.
    for (int package : {main, first, second})
    {
        list->SetCurrentPackage(package);
        list->SetPackageRange(100);
        list->ReportProgress(100);
    }
    list->SetCurrentPackage(addOn);
    list->SetPackageRange(100);
    list->ReportProgress(40);
    const CProgressbar& mainBar = *RowOf(L"Main.msi").bar;
    ASSERT_EQ(mainBar.GetPos(), 1000u);
    // Drops the cancel-button calls from the forward run, so the final check sees only what the
    // rollback did.
    page.cancelButton.clear();

    struct Step
    {
        const char* what;
        int undo;        // UndoPackage, or -1
        unsigned range;  // SetPackageRange, when not 0
        unsigned value;  // ReportProgress
        unsigned position;
    } steps[] = {
        {"Second begins to go", second, 200, 0, 1000},
        {"half of it", -1, 0, 100, 833},
        {"all of it", -1, 0, 200, 666},
        {"First: its removal reports little", first, 50, 10, 600},
        {"Main: First ends where its share does", main, 0, 0, 333},
        {"Main removed", -1, 100, 100, 0},
        {"a report past the range goes no further", -1, 0, 500, 0},
    };
    // Rolling back counts down. Second with range 200: 100 gives 1000 - 166 = 833, and 200 gives
    // 666. First with range 50: 10 gives (1 + 40 / 50) / 3, so 600. Undoing Main with First's
    // range left and 0 reported drops First's share entirely, 333. Main reaching 100 of 100 gives
    // 0, and 500 cannot go below it.
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        if (step.undo >= 0)
            list->UndoPackage(step.undo);
        if (step.range)
            list->SetPackageRange(step.range);
        list->ReportProgress(step.value);
        EXPECT_EQ(mainBar.GetPos(), step.position);
        EXPECT_EQ(list->CurrentRowIndex(), list->MainRowIndex());
    }
    EXPECT_TRUE(list->IsUndoing());
    // A main row that is being undone shows its percentage again, 0, instead of the tick.
    EXPECT_EQ(RowOf(L"Main.msi").shownPercentage, 0) << "the tick gives way to the percentage";
    EXPECT_EQ(RowOf(L"AddOn1.msi").bar->GetPos(), 40u) << "the failed package's row is left as its own rollback left it";
    EXPECT_TRUE(page.cancelButton.empty()) << "cancel is never offered while the run rolls back";

    // An add-on's row goes back to empty.
    Make(1);
    list->SetCurrentPackage(addOn);
    list->SetPackageRange(100);
    list->ReportProgress(100);
    list->UndoPackage(addOn);
    list->SetPackageRange(10);
    list->ReportProgress(5);
    EXPECT_EQ(RowOf(L"AddOn1.msi").bar->GetPos(), 50u);
}

TEST_F(ProgressListTest, CancellingIsOfferedPastFiveAndTakenAwayAtNinetyPercent)
{
    Make(1);
    // The add-on row with range 100, so each reported value is also its percentage.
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
    // Across all the reports, the page receives exactly one DismissAlert command, and it arrives
    // by post.
    PumpMessages();
    ASSERT_EQ(page.commands.size(), 1u) << "told once";
    EXPECT_EQ(page.commands[0], static_cast<WPARAM>(AppCommand::DismissAlert));
    // The report of 500 is ignored, so the bar stays at 95.
    EXPECT_EQ(RowOf(L"AddOn1.msi").bar->GetPos(), 95u);
}

TEST_F(ProgressListTest, AnExternalRowShowsItsStatusUntilTheRunMovesPastIt)
{
    Make(1);
    const ProgressRow& external = RowOf(L"Tool.exe");
    // Samples 10 pixels into the tick's place, inside the tick image when one is drawn.
    const int tickX = external.places.tick.x + 10;
    const int tickY = external.places.tick.y + 10;
    CPaintTarget before(596, 172);
    Paint(before);
    EXPECT_NE(before.At(tickX, tickY), kTick);
    int statusPixels = 0;
    // Counts non-white pixels from the status line's left edge up to x 300 over its height.
    for (int x = external.places.status.left; x < 300; ++x)
        for (int y = external.places.status.top; y < external.places.status.bottom; ++y)
            statusPixels += before.At(x, y) != RGB(255, 255, 255);
    EXPECT_GT(statusPixels, 20) << "the status line is written";

    // Making Tool current and then moving past it marks it done: 100 %, a tick, and no status
    // line.
    list->SetCurrentPackage(IndexOf(L"Tool.exe"));
    list->SetCurrentPackage(IndexOf(L"AddOn1.msi"));
    EXPECT_EQ(external.shownPercentage, 100);
    CPaintTarget after(596, 172);
    Paint(after);
    EXPECT_EQ(after.At(tickX, tickY), kTick);
    EXPECT_EQ(after.At(200, external.places.status.top + 9), RGB(255, 255, 255)) << "no status line once done";
}

TEST_F(ProgressListTest, ScrollPartsAppearOnlyWhenTheRowsDoNotFit)
{
    // Three rows end at 124, inside the 172-pixel list, so there are no scroll parts and no
    // repaint request.
    Make(1); // three rows: the last ends at 100 + 24, inside 172
    CPaintTarget target(596, 172);
    Paint(target);
    EXPECT_FALSE(list->ScrollPartsVisible());
    EXPECT_FALSE(::IsWindowVisible(list->ScrollBar()->Handle()));
    EXPECT_EQ(page.repaints, 0);

    // Five add-ons give seven rows (main, five add-ons, external). Showing the scroll parts asks
    // the page for one repaint, and the maximum is the last row's top, 6 * 50.
    Make(5); // seven rows
    Paint(target);
    ASSERT_TRUE(list->ScrollPartsVisible());
    EXPECT_EQ(page.repaints, 1);
    EXPECT_EQ(list->ScrollBar()->Maximum(), 6 * 50);

    const int fourth = IndexOf(L"AddOn4.msi"); // row 4
    // Making row 4 current scrolls it to the top: offset 4 * 50 = 200, its top 0, and after the
    // next paint its bar at 24.
    list->SetCurrentPackage(fourth);
    EXPECT_EQ(list->TopRow(), 4);
    EXPECT_EQ(list->ScrollOffset(), 200);
    EXPECT_EQ(list->ScrollBar()->GetPos(), 200);
    EXPECT_EQ(RowOf(L"AddOn4.msi").places.top, 0);
    Paint(target);
    RECT bar{};
    ::GetWindowRect(RowOf(L"AddOn4.msi").bar->Handle(), &bar);
    POINT corner{bar.left, bar.top};
    ::ScreenToClient(list->Handle(), &corner);
    EXPECT_EQ(corner.y, 24) << "the bars move with the rows at the next paint";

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

TEST(ProgressRowLayout, ImageNameAndBarOfARowLeftToRightAndMirrored)
{
    using namespace ProgressRowLayout;
    constexpr int kListWidth = 607; // the page's list
    constexpr int kRowWidth = 450;
    constexpr int kBarWidth = 350;
    constexpr int kBarHeight = 14;
    struct Row
    {
        int index, scrollOffset;
        bool rightToLeft;
        RECT icon, name, bar; // as the screen shows them
    } rows[] = {
        {0, 0, false, {36, 4, 68, 36}, {76, 3, 580, 21}, {76, 24, 426, 38}},
        {1, 0, false, {36, 54, 68, 86}, {76, 53, 580, 71}, {76, 74, 426, 88}},
        {3, 100, false, {36, 54, 68, 86}, {76, 53, 580, 71}, {76, 74, 426, 88}},
        {0, 50, false, {36, -46, 68, -14}, {76, -47, 580, -29}, {76, -26, 426, -12}},
        // Mirrored: the image at the right edge, the name and the bar to its left.
        {0, 0, true, {539, 4, 571, 36}, {27, 3, 531, 21}, {181, 24, 531, 38}},
        {2, 0, true, {539, 104, 571, 136}, {27, 103, 531, 121}, {181, 124, 531, 138}},
    };
    const auto same = [](RECT a, RECT b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    };
    const auto text = [](RECT r) {
        return "{" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
               std::to_string(r.bottom) + "}";
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE("row " + std::to_string(row.index) + " scrolled " + std::to_string(row.scrollOffset) +
                     (row.rightToLeft ? " mirrored" : ""));
        const RowPlaces places = Place(row.index, row.scrollOffset, kRowWidth, kListWidth);
        const RECT bar{places.bar.x, places.bar.y, places.bar.x + kBarWidth, places.bar.y + kBarHeight};
        const RECT icon = OnScreen(places.icon, kListWidth, row.rightToLeft);
        const RECT name = OnScreen(places.name, kListWidth, row.rightToLeft);
        const RECT barOnScreen = OnScreen(bar, kListWidth, row.rightToLeft);
        EXPECT_TRUE(same(icon, row.icon)) << text(icon);
        EXPECT_TRUE(same(name, row.name)) << text(name);
        EXPECT_TRUE(same(barOnScreen, row.bar)) << text(barOnScreen);
        // The percentage lies between the bar's right end and 13 + 40 pixels short of the list's
        // right edge.
        EXPECT_LE(places.percentage.left, kListWidth - 13 - 40) << "the percentage stays clear of the scroll bar";
        EXPECT_GE(places.percentage.left, bar.right) << "and of the bar";
    }

    // Every part of a row stays in its band, so rows never overlap.
    for (int index = 0; index < 4; ++index)
    {
        const RowPlaces places = Place(index, 0, kRowWidth, kListWidth);
        const int bandEnd = places.top + kRowHeight;
        SCOPED_TRACE(index);
        EXPECT_LE(places.bottom, bandEnd);
        for (const RECT& part : {places.icon, places.name, places.status})
        {
            EXPECT_GE(part.top, places.top);
            EXPECT_LE(part.bottom, bandEnd);
        }
        EXPECT_LE(places.bar.y + kBarHeight, places.bottom);
        EXPECT_LE(places.name.bottom, places.bar.y) << "the name line above the bar";
        EXPECT_LE(places.icon.right, places.name.left) << "the image beside the name";
        EXPECT_EQ(places.status.left, places.bar.x) << "a status line takes the bar's place";
    }
}

TEST(ProgressRowLayout, ImagesAreFittedIntoTheirBox)
{
    using ProgressRowLayout::FitImage;
    const RECT box{36, 4, 68, 36};
    struct Fit
    {
        int width, height;
        RECT expected;
    } fits[] = {
        {32, 32, {36, 4, 68, 36}},   {16, 16, {44, 12, 60, 28}}, {128, 128, {36, 4, 68, 36}},
        {64, 32, {36, 12, 68, 28}},  {20, 48, {45, 4, 58, 36}},  {0, 0, {36, 4, 36, 4}},
    };
    for (const Fit& fit : fits)
    {
        const RECT placed = FitImage(box, fit.width, fit.height);
        EXPECT_EQ(placed.left, fit.expected.left) << fit.width << "x" << fit.height;
        EXPECT_EQ(placed.top, fit.expected.top) << fit.width << "x" << fit.height;
        EXPECT_EQ(placed.right, fit.expected.right) << fit.width << "x" << fit.height;
        EXPECT_EQ(placed.bottom, fit.expected.bottom) << fit.width << "x" << fit.height;
    }
}

TEST_F(ProgressListTest, EachRowShowsItsImageAndNameLeftToRightAndMirrored)
{
    for (const bool rightToLeft : {false, true})
    {
        SCOPED_TRACE(rightToLeft ? "mirrored" : "left to right");
        // The direction is set before the list is made, then reset to left to right in TearDown.
        Ui::SetRightToLeft(rightToLeft);
        Make(1);
        const int width = list->ClientWidth();
        CPaintTarget target(width, 172);
        if (rightToLeft)
            ::SetLayout(target.Dc(), LAYOUT_RTL); // as the list's own window is in such a layout
        Paint(target);
        ::SetLayout(target.Dc(), 0); // read the pixels where the screen shows them
        // Counts pixels that are not white inside an area given in screen positions.
        const auto ink = [&target](RECT area) {
            int pixels = 0;
            for (int x = area.left; x < area.right; ++x)
                for (int y = area.top; y < area.bottom; ++y)
                    pixels += target.At(x, y) != RGB(255, 255, 255);
            return pixels;
        };
        for (const wchar_t* packageName : {L"Main.msi", L"AddOn1.msi"})
        {
            SCOPED_TRACE(packageName);
            const ProgressRow& row = RowOf(packageName);
            const RECT icon = ProgressRowLayout::OnScreen(row.places.icon, width, rightToLeft);
            const int middle = (icon.top + icon.bottom) / 2;
            // Red is read 4 pixels in from the left and blue 5 pixels in from the right in both
            // directions: the image is placed mirrored but drawn unmirrored.
            EXPECT_EQ(target.At(icon.left + 4, middle), kImageLeft) << "the image is not turned round";
            EXPECT_EQ(target.At(icon.right - 5, middle), kImageRight);

            // The name line reads from the side the layout starts at.
            const RECT name = ProgressRowLayout::OnScreen(row.places.name, width, rightToLeft);
            const int half = (name.left + name.right) / 2;
            // Start is the 60 pixels on the side the row begins from; the far half is the opposite
            // half of the name's place, which a short name never reaches.
            const RECT start{rightToLeft ? name.right - 60 : name.left, name.top, rightToLeft ? name.right : name.left + 60,
                             name.bottom};
            const RECT farHalf{rightToLeft ? name.left : half, name.top, rightToLeft ? half : name.right, name.bottom};
            EXPECT_GT(ink(start), 20) << "the name is written where the row starts";
            EXPECT_EQ(ink(farHalf), 0);
        }
        const ProgressRow& external = RowOf(L"Tool.exe");
        const RECT noImage = ProgressRowLayout::OnScreen(external.places.icon, width, rightToLeft);
        // The external package has no image, so its place stays white, while its name is still
        // written.
        EXPECT_EQ(ink(noImage), 0) << "a package without an image leaves the place empty";
        EXPECT_GT(ink(ProgressRowLayout::OnScreen(external.places.name, width, rightToLeft)), 20);
    }
}
