/*
 * Puts the package rows on the progress page and drives their bars from the run's reports.
 * Populate builds one row per package from the configuration, and ProgressRowLayout places each
 * one. The list paints the images, texts and ticks itself, while each bar is a child window.
 * SetCurrentPackage completes the previous row and selects the next one; SetPackageRange and
 * ReportProgress then set that row's bar, and Refresh invalidates only what changed. UndoPackage
 * switches into a mode where reports move the bar backwards. The first paint after Populate shows
 * the scroll parts only if the rows overflow the list's height.
 */
#include "controls/ProgressList.h"

#include "base/AppMessages.h"
#include "config/Configuration.h"
#include "controls/ControlClass.h"
#include "controls/Progressbar.h"
#include "controls/ProgressRules.h"
#include "controls/ScrollBar.h"
#include "resources/Resources.h"
#include "resources/SkinImage.h"
#include "window/ImageButton.h"
#include "window/SkinColours.h"
#include "window/SkinDrawing.h"
#include "window/Placement.h"
#include "window/ScaledPaint.h"

#include <algorithm>
#include <climits>
#include <oleacc.h>

namespace
{
// Registered as the window class and also used as the window's own text.
const wchar_t kClassName[] = L"progresscontrol";
constexpr long kPageBackground = 729;
constexpr long kTickImage = 819;
constexpr long kUpArrowImage = 976;
constexpr long kDownArrowImage = 970;
// Identifier of the language text that FillTexts formats with a package name.
constexpr long kExternalStatusText = 20287;
// The language has no status line for external packages in the sample.
constexpr wchar_t kExternalStatusFallback[] = L"%s is set up by its own installation program.";
// Compared with the host's interface language to decide whether the percent sign goes before the
// number.
constexpr LANGID kHebrew = 1037;
// Name and status lines are cut to this many UTF-16 code units by Limited.
constexpr size_t kLongestLine = 2047;

// The page's texts take this much of its height above the list.
constexpr int kPageTextsHeight = 228;
// Subtracted from the page's width so the list stops short of the page's right edge.
constexpr int kPageMargin = 4;
// The bars are laid out for at least this width.
constexpr int kNarrowestRow = 450;
// The scroll parts' column at the right edge.
constexpr int kScrollColumn = 13;
// The scroll bar spans from 13 to 2 units in from the right edge, so it is 11 wide, the same width
// kScrollBarStrip keeps clear.
constexpr int kScrollBarRightGap = 2;
// The bar starts 11 units below the top and ends 9 above the bottom, leaving room for the 10-high
// arrows at each end.
constexpr int kScrollBarTopGap = 11;
constexpr int kScrollBarBottomGap = 9;
constexpr int kArrowHeight = 10;
// Repainting the rows leaves the scroll bar's strip alone.
constexpr int kScrollBarStrip = 11;

// Text at or under the limit is returned unchanged; longer text keeps its first 2047 units.
std::wstring Limited(std::wstring text)
{
    if (text.size() > kLongestLine)
        text.resize(kLongestLine);
    return text;
}

// Puts `value` in place of the first "%s" of a language text; nothing else in
// it is interpreted.
std::wstring FormatWith(std::wstring format, const std::wstring& value)
{
    // Only the first "%s" is replaced: "%s is set up…" with "Foo" gives "Foo is set up…". A text
    // without "%s" is shown without the name.
    const size_t at = format.find(L"%s");
    if (at != std::wstring::npos)
        format.replace(at, 2, value);
    return format;
}

// A null package does not count.
bool CountsAsMain(const CPackage* package)
{
    return package && (package->kind == PackageKind::Main || package->kind == PackageKind::Standard);
}
} // namespace

bool ProgressRow::IsExternal() const { return package && package->kind == PackageKind::External; }

// Example: a 500-high page with reservedHeight 40 gives a list 500 - 40 - 228 = 232 high. A
// negative result is clamped to 0.
CProgressList::CProgressList(IProgressListHost& host, int reservedHeight) : m_host(host)
{
    CProgressbar::SetListWidthInEffect();
    ControlClass::Register(kClassName, Ui::Instance(), ControlClass::Cursor::None);
    const RECT page = Placement::ClientRect(host.PageWindow());
    m_listHeight = std::max(0, static_cast<int>(page.bottom - page.top) - reservedHeight - kPageTextsHeight);
    // The bars are children: clipping them out keeps erasing off them.
    m_hwnd = Placement::Create(0, kClassName, L"progresscontrol", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                               std::max(0, static_cast<int>(page.right) - kPageMargin), m_listHeight,
                               host.PageWindow(), nullptr, this);
}

CProgressList::~CProgressList()
{
    // The bars and the scroll bar are released before the list window itself is destroyed.
    m_rows.clear();
    m_scrollBar.reset();
    if (m_hwnd && ::IsWindow(m_hwnd))
        ::DestroyWindow(m_hwnd); // takes the arrows' windows with it
}

void CProgressList::CreateScrollParts()
{
    // Needs the list window from the constructor; without it nothing is created.
    if (!m_hwnd)
        return;
    const RECT client = ClientUnits();
    const auto makeArrow = [this](int id, long image, int x, int y) {
        auto arrow = std::make_unique<CImageButton>(this, id);
        arrow->Create();
        // The same image serves every state from Disabled to Rollover.
        for (int state = CImageButton::Disabled; state <= CImageButton::Rollover; ++state)
            arrow->SetStateImage(state, image);
        arrow->SetKind(CImageButton::Custom);
        arrow->Move(x, y);
        return arrow;
    };
    m_upArrow = makeArrow(kUpArrowId, kUpArrowImage, client.right - kScrollColumn, client.top);
    // Both arrows sit in the right-hand column, the up arrow at the top and the down arrow 10
    // units above the bottom.
    m_downArrow = makeArrow(kDownArrowId, kDownArrowImage, client.right - kScrollColumn, client.bottom - kArrowHeight);

    m_scrollBar = std::make_unique<CScrollBar>();
    m_scrollBar->Create(m_hwnd, m_hwnd,
                        RECT{client.right - kScrollColumn, client.top + kScrollBarTopGap,
                             client.right - kScrollBarRightGap, client.bottom - kScrollBarBottomGap},
                        kScrollBarId, Ui::Instance(), false);
    // The range, and m_contentHeight with it, are placeholders until DecideScrollParts sets the
    // real content height. Line and page steps are one row, so each step moves one row.
    m_scrollBar->SetRange(0, 1);
    m_scrollBar->SetLineStep(kRowHeight);
    m_scrollBar->SetPageStep(kRowHeight);
    m_contentHeight = 1;
    // Kept so PaintRowImage can compose masked images over the page's background.
    m_pageBackground = SkinDrawing::Image(Ui::Resources(), kPageBackground);
}

// --- Rows ---------------------------------------------------------------------------------------

CPackage* CProgressList::PackageAt(int packageIndex) const
{
    CPackage* package = nullptr;
    const CConfiguration* configuration = Ui::Configuration();
    // Gives null when there is no configuration, the index is negative, or the lookup fails.
    if (!configuration || packageIndex < 0 || !configuration->GetPackage(static_cast<size_t>(packageIndex), package))
        return nullptr;
    return package;
}

size_t CProgressList::MainAndStandardCount() const
{
    const CConfiguration* configuration = Ui::Configuration();
    // Without a configuration this is 0, which turns off the combined progress of the main row.
    return configuration ? configuration->CountMainAndStandardPackages() : 0;
}

void CProgressList::Populate()
{
    const CConfiguration* configuration = Ui::Configuration();
    // Runs at most once; a later call changes nothing.
    if (m_populated || !configuration)
        return;
    const size_t mainIndex = configuration->GetMainPackageIndex();
    // The main package is offered first, so its row, when one is made, is row 0.
    AddRow(mainIndex, mainIndex);
    if (m_host.InstallsPackages())
    {
        // Add-ons come first, then external packages. Each list is cut at kMostRowsPerKind
        // entries, so at most 499 rows of each kind are added.
        for (const std::vector<size_t>& indexes :
             {configuration->ListAddOnPackages(), configuration->ListExternalPackages()})
            for (size_t i = 0; i < indexes.size() && i < kMostRowsPerKind; ++i)
                AddRow(indexes[i], mainIndex);
    }
    Layout();
    FillTexts();
    m_populated = true;
    Invalidate(true);
}

void CProgressList::AddRow(size_t packageIndex, size_t mainIndex)
{
    const CConfiguration* configuration = Ui::Configuration();
    CPackage* package = nullptr;
    // Only Populate calls this, after it has checked that a configuration exists.
    if (packageIndex >= configuration->GetPackageCount() || !configuration->GetPackage(packageIndex, package) ||
        !package)
        return;
    // The main row stands for standard packages; they have no row of their own.
    if (package->kind == PackageKind::Standard)
        return;
    ProgressRow row;
    row.package = package;
    // External rows get no bar. Every row's places are set again by the Layout call that Populate
    // makes after the last row.
    if (package->kind != PackageKind::External)
    {
        // Bar ids follow row order: the third row's bar gets kFirstBarId + 2.
        row.bar = std::make_unique<CProgressbar>(this, kFirstBarId + static_cast<int>(m_rows.size()));
        // The row width starts at 450. While it is still 450 or less, a bar's width (at least 450)
        // replaces it. A first bar 520 wide sets it to 520, and later bars no longer change it.
        if (m_rowWidth <= kNarrowestRow)
            m_rowWidth = std::max(row.bar->ClientWidth(), kNarrowestRow);
        row.places = PlaceRow(static_cast<int>(m_rows.size()));
        row.bar->Move(row.places.bar.x, row.places.bar.y);
        // Each bar starts with a range of 1000 until SetPackageRange sets the package's own range.
        row.bar->SetRange(1000, true);
    }
    if (CResources* resources = Ui::Resources())
        resources->GetPackageImage(package->directory, package->iconFile, &row.packageImage);
    row.tick = SkinDrawing::Image(Ui::Resources(), kTickImage);
    // Recorded before the push, so it is the index this row gets.
    if (packageIndex == mainIndex)
        m_mainRow = static_cast<int>(m_rows.size());
    m_rows.push_back(std::move(row));
}

ProgressRowLayout::RowPlaces CProgressList::PlaceRow(int rowIndex) const
{
    // The row's top is moved up by the current scroll offset, so scrolling needs only a new
    // Layout.
    return ProgressRowLayout::Place(rowIndex, m_scrollOffset, m_rowWidth, ClientWidth());
}

void CProgressList::Layout()
{
    // Bars are not moved here; Paint moves them while m_relayoutPending is set.
    int k = 0;
    for (ProgressRow& row : m_rows)
        row.places = PlaceRow(k++);
}

void CProgressList::FillTexts()
{
    std::wstring statusFormat;
    const CResources* resources = Ui::Resources();
    // The built-in text is used when there are no resources, the lookup fails, or the text is
    // empty.
    if (!resources || resources->GetText(kExternalStatusText, statusFormat) != ResourceResult::Success ||
        statusFormat.empty())
        statusFormat = kExternalStatusFallback;
    for (ProgressRow& row : m_rows)
    {
        const std::wstring name = m_host.DisplayName(*row.package);
        // The name and version form one line, cut to kLongestLine.
        row.nameLine = Limited(name + L" " + row.package->version);
        if (row.IsExternal())
            row.statusLine = Limited(FormatWith(statusFormat, name));
        if (row.bar)
            row.bar->SetAccessibleName(row.nameLine);
    }
}

int CProgressList::FindRowFor(int packageIndex) const
{
    const CPackage* package = PackageAt(packageIndex);
    if (!package)
        return -1;
    // Standard packages share the main row, which is -1 when there is no main row.
    if (package->kind == PackageKind::Standard)
        return m_mainRow;
    // Rows are matched by package identity first.
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].package == package)
            return static_cast<int>(i);
    // A package object may have been replaced since the rows were made; its
    // product code still names it. An empty code names nothing.
    if (!package->productCode.empty())
        for (size_t i = 0; i < m_rows.size(); ++i)
            if (m_rows[i].package->productCode == package->productCode)
                return static_cast<int>(i);
    return -1;
}

void CProgressList::FindCurrentRowIfNone()
{
    // Fills a row left unresolved by SetCurrentPackage, for example when the package was set
    // before Populate made the rows.
    if (m_currentRow < 0)
        m_currentRow = FindRowFor(m_currentPackage);
}

// --- Progress -----------------------------------------------------------------------------------

void CProgressList::SetPackageRange(unsigned range)
{
    if (m_undoing)
    {
        // During a rollback the range only scales the undo positions; no bar's range changes.
        m_undoRange = range;
        return;
    }
    FindCurrentRowIfNone();
    if (m_currentRow < 0 || !m_rows[static_cast<size_t>(m_currentRow)].bar)
        return;
    CProgressbar& bar = *m_rows[static_cast<size_t>(m_currentRow)].bar;
    // For a main or standard package on the main row, the bar stays at 1000. The package's range
    // is kept so ReportProgress can scale its values into the combined progress.
    if (m_currentRow == m_mainRow && CountsAsMain(PackageAt(m_currentPackage)) && MainAndStandardCount() > 0)
    {
        m_mainRange = range;
        bar.SetRange(1000, true);
    }
    else
        bar.SetRange(range, true);
}

void CProgressList::ReportProgress(unsigned value)
{
    if (m_undoing)
    {
        // Backwards, and without offering cancel: a rollback runs to its end.
        if (m_currentRow >= 0 && m_rows[static_cast<size_t>(m_currentRow)].bar)
            m_rows[static_cast<size_t>(m_currentRow)].bar->SetPos(
                ProgressRules::UndoPosition(m_undoFrom, m_undoTo, value, m_undoRange));
        Refresh();
        return;
    }
    FindCurrentRowIfNone();
    if (m_currentRow < 0 || !m_rows[static_cast<size_t>(m_currentRow)].bar)
    {
        Refresh();
        return;
    }
    CProgressbar& bar = *m_rows[static_cast<size_t>(m_currentRow)].bar;
    const size_t mainPackages = MainAndStandardCount();
    // Only the main row combines values, and only once a main range is known. The packages already
    // completed (m_completed) feed into the combined position.
    if (m_currentRow == m_mainRow && mainPackages > 0 && m_mainRange > 0)
        value = ProgressRules::CombinedValue(value, m_mainRange, m_completed, mainPackages);
    bar.SetStarted(true);
    bar.SetPos(value);
    // A value past the range leaves the bar as it was, and so the cancel button.
    const int perMille = ProgressRules::PerMille(bar.GetPos(), bar.GetRange());
    const int percent = ProgressRules::Percent(bar.GetPos(), bar.GetRange());
    // Lock, when chosen, first posts DismissAlert to the command window. It is posted, so it is
    // handled later on that window's queue. Then the page's flag is set and cancel is disabled.
    switch (ProgressRules::CancelStepFor(m_host.IsCancelLocked(), perMille, percent))
    {
    case ProgressRules::CancelStep::Lock:
        ::PostMessageW(m_host.CommandWindow(), WM_COMMAND, AppCommand::DismissAlert, 0);
        m_host.LockCancel();
        m_host.EnableCancelButton(false);
        break;
    case ProgressRules::CancelStep::Enable:
        m_host.EnableCancelButton(true);
        break;
    case ProgressRules::CancelStep::Leave:
        break;
    }
    Refresh();
}

void CProgressList::Refresh()
{
    if (m_currentRow < 0)
        return;
    ProgressRow& row = m_rows[static_cast<size_t>(m_currentRow)];
    // Nothing is repainted unless the bar reports a change.
    if (!row.bar || !row.bar->TakeChanged())
        return;
    const int percent = ProgressRules::Percent(row.bar->GetPos(), row.bar->GetRange());
    // The list is invalidated without erasing; row texts are drawn over their own filled
    // background.
    Invalidate(false);
    row.bar->Invalidate(false); // a child: the list's invalidation does not reach it
    if (percent == row.shownPercentage)
        return;
    // Going back from done, the tick gives way to the percentage.
    if (row.shownPercentage >= 100 && percent < 100)
        Invalidate(true);
    row.shownPercentage = percent;
    const ProgressRowLayout::RowPlaces& at = row.places;
    const CDisplayScale scale = Scale();
    // A 30 by 30 unit area beside the bar holds the percentage text; it is converted to device
    // pixels before invalidating.
    const RECT text = scale.Pixels(RECT{at.percentageX + 5, at.top, at.percentageX + 35, at.top + 30});
    ::InvalidateRect(m_hwnd, &text, FALSE);
    // While cancelling, a further area to the right is invalidated with erasing.
    if (m_host.IsCancelling())
    {
        const RECT beside =
            scale.Pixels(RECT{at.percentageX + 40, at.percentage.top, at.percentageX + 60, at.percentage.top + 30});
        ::InvalidateRect(m_hwnd, &beside, TRUE);
    }
}

void CProgressList::CompleteCurrentRow()
{
    if (m_currentRow < 0)
        return;
    ProgressRow& row = m_rows[static_cast<size_t>(m_currentRow)];
    // The main row counts its completions and fills its bar only when every main and standard
    // package is done. With three such packages, the first two completions leave the bar where it
    // is and the third fills it.
    if (m_currentRow == m_mainRow)
    {
        ++m_completed;
        if (row.bar && m_completed >= MainAndStandardCount())
            row.bar->SetPos(row.bar->GetRange());
    }
    else if (row.bar)
        row.bar->SetPos(row.bar->GetRange());
    // External rows have no bar; setting 100 makes PaintRow draw their tick.
    if (row.IsExternal())
        row.shownPercentage = 100;
}

void CProgressList::SetCurrentPackage(int packageIndex)
{
    // The previous row is completed only when the package index changes, so repeated calls for the
    // same package complete nothing.
    if (packageIndex != m_lastReportedPackage)
    {
        CompleteCurrentRow();
        Refresh();
        m_lastReportedPackage = packageIndex;
    }
    m_currentPackage = packageIndex;
    const int previousRow = m_currentRow;
    m_currentRow = FindRowFor(packageIndex);
    // Screen readers are told when the current row changes.
    if (m_currentRow != previousRow)
        Announce(EVENT_OBJECT_VALUECHANGE);
    // The main row stays where it is while it goes on with standard packages.
    if (m_currentRow >= 0 && m_currentRow == m_mainRow && m_completed >= 1)
        return;
    if (m_scrollPartsVisible)
    {
        // With the scroll parts shown, the current row is scrolled to the top of the list.
        m_topRow = m_currentRow;
        ScrollToTopRow();
    }
    InvalidateRows();
    Refresh();
}

void CProgressList::UndoPackage(int packageIndex)
{
    // A rollback still running puts its row where its removal ends before the next one begins.
    FinishUndo();
    m_undoing = true;
    m_undoRange = 0;
    m_currentPackage = packageIndex;
    // Setting this keeps a later SetCurrentPackage for the same index from completing the row
    // being undone.
    m_lastReportedPackage = packageIndex;
    m_currentRow = FindRowFor(packageIndex);
    // Without a bar, both ends stay 0.
    m_undoFrom = m_undoTo = 0;
    if (m_currentRow < 0)
        return;
    if (CProgressbar* bar = m_rows[static_cast<size_t>(m_currentRow)].bar.get())
    {
        m_undoFrom = bar->GetPos();
        // The target depends on whether the bar holds the combined progress of the main and
        // standard packages.
        m_undoTo = ProgressRules::UndoTarget(bar->GetPos(), bar->GetRange(),
                                             m_currentRow == m_mainRow && CountsAsMain(PackageAt(packageIndex)),
                                             MainAndStandardCount());
    }
    if (m_scrollPartsVisible)
    {
        m_topRow = m_currentRow;
        ScrollToTopRow();
    }
    InvalidateRows();
    Refresh();
}

void CProgressList::FinishUndo()
{
    // Does nothing outside a rollback; m_undoing is not cleared here.
    if (!m_undoing || m_currentRow < 0)
        return;
    if (CProgressbar* bar = m_rows[static_cast<size_t>(m_currentRow)].bar.get())
        bar->SetPos(m_undoTo);
    Refresh();
}

void CProgressList::ResetBars()
{
    for (ProgressRow& row : m_rows)
        if (row.bar)
            row.bar->SetRange(0, true);
}

void CProgressList::Move(int x, int y)
{
    CWindow::Move(x, y);
    // Remembered so PaintRowImage can find the page background under each image.
    m_onPage = POINT{x, y};
}

void CProgressList::ApplyLayout()
{
    // Only the running package's bar is given the new layout.
    if (m_currentRow >= 0 && m_rows[static_cast<size_t>(m_currentRow)].bar)
        m_rows[static_cast<size_t>(m_currentRow)].bar->ApplyLayout();
}

// --- Scrolling ----------------------------------------------------------------------------------

void CProgressList::InvalidateRows()
{
    if (!m_hwnd)
        return;
    RECT rows = ClientUnits();
    // The 11 units at the right edge are left out so the scroll bar is not erased.
    rows.right -= kScrollBarStrip;
    rows = Scale().Pixels(rows);
    ::InvalidateRect(m_hwnd, &rows, TRUE);
}

void CProgressList::ScrollToTopRow()
{
    // A top row outside the rows is ignored, including the -1 set when the current package has no
    // row.
    if (m_topRow < 0 || static_cast<size_t>(m_topRow) >= m_rows.size())
        return;
    // Row 3 at the top gives an offset of 3 × kRowHeight.
    m_scrollOffset = kRowHeight * m_topRow;
    if (m_scrollBar)
        m_scrollBar->SetPosNotify(m_scrollOffset, SB_THUMBPOSITION);
    InvalidateRows();
    Layout();
    // The bars follow on the next paint.
    m_relayoutPending = true;
}

void CProgressList::OnArrow(int arrowId)
{
    if (!m_scrollPartsVisible || !m_scrollBar)
        return;
    if (arrowId == kUpArrowId && m_topRow > 0)
        --m_topRow;
    else if (arrowId == kDownArrowId && m_topRow + 1 < static_cast<int>(m_rows.size()) &&
             m_scrollOffset < m_scrollBar->Span())
        ++m_topRow;
    else
        return;
    ScrollToTopRow();
}

void CProgressList::OnThumbPosition()
{
    // The thumb is ignored until the first paint after Populate.
    if (!m_paintedOnce || !m_scrollBar)
        return;
    // Integer division rounds down, so a thumb dropped inside a row's band puts that row at the
    // top.
    const int band = m_scrollBar->GetPos() / kRowHeight;
    if (band == m_topRow)
        return;
    m_topRow = band;
    ScrollToTopRow();
}

void CProgressList::ShowScrollParts(bool show)
{
    m_scrollPartsVisible = show;
    // SW_SHOWNA shows the parts without activating them.
    const int command = show ? SW_SHOWNA : SW_HIDE;
    for (const CWindow* part : {static_cast<const CWindow*>(m_scrollBar.get()),
                                static_cast<const CWindow*>(m_upArrow.get()),
                                static_cast<const CWindow*>(m_downArrow.get())})
        if (part && part->Handle())
            ::ShowWindow(part->Handle(), command);
}

void CProgressList::DecideScrollParts(int contentBottom)
{
    if (contentBottom <= m_listHeight || m_rows.empty())
    {
        ShowScrollParts(false);
        return;
    }
    // The range stops at the last row's top, so the last row can be scrolled to the top: 5 rows
    // give 0 to 4 × kRowHeight.
    m_contentHeight = kRowHeight * static_cast<int>(m_rows.size() - 1);
    if (m_scrollBar)
        m_scrollBar->SetRange(0, m_contentHeight);
    ShowScrollParts(true);
    m_host.RepaintAroundList();
}

// --- Painting -----------------------------------------------------------------------------------

void CProgressList::PaintRowImage(HDC dc, CSkinImage* image, RECT box) const
{
    if (!image)
        return;
    const int width = SkinDrawing::UnitWidth(image);
    const int height = SkinDrawing::UnitHeight(image);
    // FitImage keeps the image at its own size unless it overflows the box, and then shrinks it
    // with its proportions kept.
    const RECT placed = ProgressRowLayout::FitImage(box, width, height);
    // Composed over the page background where the image sits on the page, so
    // its soft edges blend into what lies around the list.
    if (image->HasMask() && m_pageBackground)
        SkinDrawing::ComposeOver(image, m_pageBackground->GetBitmap(CSkinImage::ColourPlane),
                                 m_onPage.x + placed.left, m_onPage.y + placed.top);
    // A mirrored list would turn the picture round.
    const DWORD rop = (::GetLayout(dc) & LAYOUT_RTL) ? SRCCOPY | NOMIRRORBITMAP : SRCCOPY;
    const int placedWidth = placed.right - placed.left;
    const int placedHeight = placed.bottom - placed.top;
    const bool scaled = placedWidth != width || placedHeight != height;
    // HALFTONE needs the brush origin reset afterwards. The previous mode is restored only when it
    // was changed (when previousMode is not 0).
    const int previousMode = scaled ? ::SetStretchBltMode(dc, HALFTONE) : 0;
    if (scaled)
        ::SetBrushOrgEx(dc, 0, 0, nullptr);
    SkinDrawing::Stretch(dc, image, placed.left, placed.top, placedWidth, placedHeight, rop);
    if (previousMode)
        ::SetStretchBltMode(dc, previousMode);
}

void CProgressList::PaintRow(HDC dc, ProgressRow& row, int clientRight, int& statusBottom)
{
    const ProgressRowLayout::RowPlaces& at = row.places;
    // COLOR_WINDOW + 1 is the system's convention for using a system colour as a brush.
    const HBRUSH windowBrush = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    // Right-to-left names keep their version after the name in reading order.
    const UINT reading = Ui::RightToLeft() ? DT_RTLREADING : 0;
    const UINT oneLine = DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX | reading;

    PaintRowImage(dc, row.packageImage, at.icon);
    // Rows are repainted without erasing: a line drawn twice over itself
    // would grow bold at its soft edges.
    RECT name = at.name;
    ::FillRect(dc, &name, windowBrush);
    ::DrawTextW(dc, row.nameLine.c_str(), static_cast<int>(row.nameLine.size()), &name, oneLine);

    RECT percentage = at.percentage;
    // Rows with a bar show the percentage until 100, external rows show their status line, and a
    // row at 100 or more shows its tick.
    if (row.shownPercentage < 100 && !row.IsExternal())
    {
        const bool signFirst = Ui::RightToLeft() && m_host.InterfaceLanguage() == kHebrew;
        const std::wstring text = ProgressRules::PercentText(row.shownPercentage, signFirst);
        RECT measured = percentage;
        ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &measured,
                    DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        const RECT clear{percentage.left, percentage.top, clientRight - 2, measured.bottom};
        ::FillRect(dc, &clear, windowBrush);
        ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &measured, DT_WORDBREAK | DT_NOPREFIX);
    }
    else if (row.shownPercentage < 100)
    {
        RECT status = at.status;
        ::FillRect(dc, &status, windowBrush);
        ::DrawTextW(dc, row.statusLine.c_str(), static_cast<int>(row.statusLine.size()), &status, oneLine);
        // The lowest status line is reported back to Paint so it counts in the content height.
        statusBottom = std::max(statusBottom, static_cast<int>(status.bottom));
    }
    else if (row.tick)
    {
        if (row.IsExternal())
        {
            // The status line is cleared so the tick replaces it.
            RECT status = at.status;
            ::FillRect(dc, &status, windowBrush);
        }
        const int width = SkinDrawing::UnitWidth(row.tick);
        const int height = SkinDrawing::UnitHeight(row.tick);
        PaintRowImage(dc, row.tick, RECT{at.tick.x, at.tick.y, at.tick.x + width, at.tick.y + height});
    }
}

void CProgressList::Paint(HDC dc)
{
    const RECT client = ClientUnits();
    const HFONT font = m_host.PageFont();
    CSelectObject selectFont(dc, font ? font : ::GetStockObject(DEFAULT_GUI_FONT));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, SkinColours::Text());

    // Starts at INT_MIN, so rows without a status line do not affect the content bottom.
    int statusBottom = INT_MIN;
    for (ProgressRow& row : m_rows)
        PaintRow(dc, row, client.right, statusBottom);
    if (m_populated && !m_paintedOnce && !m_rows.empty())
        DecideScrollParts(std::max(m_rows.back().places.bottom, statusBottom));
    // Set from the start, so the first paint also places every bar.
    if (m_relayoutPending)
    {
        for (ProgressRow& row : m_rows)
            if (row.bar)
                row.bar->Move(row.places.bar.x, row.places.bar.y);
        m_relayoutPending = false;
    }
    // Rows painted before populating cannot tell whether they fit.
    if (m_populated)
        m_paintedOnce = true;
}

void CProgressList::OnDrawItem(const DRAWITEMSTRUCT& item)
{
    CImageButton* arrow = item.CtlID == static_cast<UINT>(kUpArrowId)     ? m_upArrow.get()
                          : item.CtlID == static_cast<UINT>(kDownArrowId) ? m_downArrow.get()
                                                                          : nullptr;
    if (!arrow)
        return;
    // A focused arrow shows its rollover image; otherwise it goes back to its previous state.
    if (item.itemAction & ODA_SELECT)
        arrow->SetState((item.itemState & ODS_FOCUS) ? CImageButton::Rollover : CImageButton::Previous);
    if (item.itemAction & ODA_DRAWENTIRE)
        arrow->DrawInto(item);
}

LRESULT CProgressList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_PAINT:
    {
        CScaledPaint paint(m_hwnd, Scale());
        Paint(paint.Dc());
        return 0;
    }
    case WM_DRAWITEM:
        if (lParam)
            OnDrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        // Returning TRUE tells Windows the item was drawn.
        return TRUE;
    case WM_COMMAND:
        // While the list is disabled, commands go to the default procedure and the arrows do
        // nothing.
        if (!::IsWindowEnabled(m_hwnd))
            break;
        if (HIWORD(wParam) == BN_CLICKED)
            OnArrow(LOWORD(wParam));
        return 0;
    case WM_VSCROLL:
        if (LOWORD(wParam) == SB_THUMBPOSITION)
            OnThumbPosition();
        return 0;
    default:
        break;
    }
    return ::DefWindowProcW(m_hwnd, message, wParam, lParam);
}

AccessibleFacts CProgressList::Describe(long) const
{
    AccessibleFacts facts = Facts(ROLE_SYSTEM_LIST);
    if (m_currentRow >= 0 && static_cast<size_t>(m_currentRow) < m_rows.size())
    {
        const ProgressRow& row = m_rows[static_cast<size_t>(m_currentRow)];
        // External rows append their status line to the name, as in "name version: status".
        facts.value = row.statusLine.empty() ? row.nameLine : row.nameLine + L": " + row.statusLine;
    }
    facts.state |= STATE_SYSTEM_READONLY;
    return facts;
}
