// The list of package rows on the progress page: per package its image and
// name line, a skinned bar and a percentage under the name (a status line
// for packages that install with a program of their own), a tick once a
// package is done, and scroll arrows and a scroll bar when the rows do not
// fit. The row of the main package
// stands for every main and standard package and shows their progress
// together. The list turns the run's progress reports into bar positions
// and decides when the page's cancel button is offered.
#pragma once

#include "controls/ProgressListHost.h"
#include "controls/ProgressRowLayout.h"
#include "window/Window.h"

#include <memory>
#include <string>
#include <vector>

class CImageButton;
class CPackage;
class CProgressbar;
class CScrollBar;
class CSkinImage;

struct ProgressRow
{
    CPackage* package = nullptr; // owned by the configuration
    std::unique_ptr<CProgressbar> bar; // none for external packages
    ProgressRowLayout::RowPlaces places; // in the list's coordinates
    CSkinImage* packageImage = nullptr;
    CSkinImage* tick = nullptr;
    std::wstring nameLine;   // "name version"
    std::wstring statusLine; // external packages only
    int shownPercentage = 0;

    bool IsExternal() const;
};

class CProgressList : public CWindow
{
public:
    static constexpr int kRowHeight = ProgressRowLayout::kRowHeight;
    static constexpr int kUpArrowId = 20618;
    static constexpr int kDownArrowId = 20619;
    static constexpr int kScrollBarId = 0xBABA;
    static constexpr int kFirstBarId = 20117;
    static constexpr size_t kMostRowsPerKind = 499;

    // Creates the list's window on the host's page, as wide as the page and
    // as high as the page leaves below its texts and above `reservedHeight`.
    CProgressList(IProgressListHost& host, int reservedHeight);
    ~CProgressList() override;

    // The scroll arrows and the scroll bar at the right edge.
    void CreateScrollParts();
    // Creates the rows once: the main package's, and in an install run the
    // add-on and external packages' in configuration order.
    void Populate();
    // The range of the package now being processed.
    void SetPackageRange(unsigned range);
    // The progress of the package now being processed.
    void ReportProgress(unsigned value);
    // The run moved to this package index: the previous row is completed.
    void SetCurrentPackage(int packageIndex);
    // The rollback removes this package: its row's bar goes back from where
    // it stands as the removal reports progress (the previous removal's row
    // is put where its removal ends).
    void UndoPackage(int packageIndex);
    bool IsUndoing() const { return m_undoing; }
    // Empties every bar.
    void ResetBars();
    // Mirrors the running package's bar with the process's layout.
    void ApplyLayout() override;
    // Places the list on its page; the row images are composed over the
    // page background at the place they take on the page.
    void Move(int x, int y) override;

    int ListHeight() const { return m_listHeight; }
    size_t RowCount() const { return m_rows.size(); }
    const ProgressRow& Row(size_t index) const { return m_rows[index]; }
    int MainRowIndex() const { return m_mainRow; }
    int CurrentRowIndex() const { return m_currentRow; }
    size_t CompletedCount() const { return m_completed; }
    int TopRow() const { return m_topRow; }
    int ScrollOffset() const { return m_scrollOffset; }
    bool ScrollPartsVisible() const { return m_scrollPartsVisible; }
    CScrollBar* ScrollBar() const { return m_scrollBar.get(); }

    // Paints the rows into `dc`; the first paint after populating decides
    // whether the scroll parts are needed.
    void Paint(HDC dc);
    // A list whose value is the row of the package being processed; each
    // row's bar is named by its package.
    AccessibleFacts Describe(long item) const override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CPackage* PackageAt(int packageIndex) const;
    size_t MainAndStandardCount() const;
    void AddRow(size_t packageIndex, size_t mainIndex);
    ProgressRowLayout::RowPlaces PlaceRow(int rowIndex) const;
    void Layout();
    void FillTexts();
    int FindRowFor(int packageIndex) const;
    void FindCurrentRowIfNone();
    void CompleteCurrentRow();
    void FinishUndo();
    void Refresh();
    void InvalidateRows();
    void ScrollToTopRow();
    void DecideScrollParts(int contentBottom);
    void ShowScrollParts(bool show);

    void PaintRow(HDC dc, ProgressRow& row, int clientRight, int& statusBottom);
    void PaintRowImage(HDC dc, CSkinImage* image, RECT box) const;
    void OnArrow(int arrowId);
    void OnThumbPosition();
    void OnDrawItem(const DRAWITEMSTRUCT& item);

    IProgressListHost& m_host;
    std::vector<ProgressRow> m_rows;
    int m_mainRow = -1;
    int m_currentRow = -1;
    int m_currentPackage = -1;
    int m_lastReportedPackage = -1;
    size_t m_completed = 0;
    unsigned m_mainRange = 0;
    bool m_undoing = false;
    unsigned m_undoFrom = 0;  // the undone row's bar position when its removal began
    unsigned m_undoTo = 0;    // and where it ends
    unsigned m_undoRange = 0; // the removal's progress range
    int m_rowWidth = 450;
    int m_listHeight = 0;
    POINT m_onPage{};

    int m_scrollOffset = 0;
    int m_topRow = 0;
    int m_contentHeight = 1;
    bool m_scrollPartsVisible = false;
    std::unique_ptr<CImageButton> m_upArrow;
    std::unique_ptr<CImageButton> m_downArrow;
    std::unique_ptr<CScrollBar> m_scrollBar;

    bool m_populated = false;
    bool m_relayoutPending = true;
    bool m_paintedOnce = false;
    CSkinImage* m_pageBackground = nullptr;
};
