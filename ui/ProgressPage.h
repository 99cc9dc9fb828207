// The page shown while packages are installed, removed or repaired: texts
// for the run mode above the package progress list. It receives the run's
// progress reports and forwards them to the list, and asks before a run is
// cancelled.
#pragma once

#include "base/ProgressListener.h"
#include "controls/ProgressListHost.h"
#include "ui/InstallerPage.h"

#include <memory>

class CProgressList;

class CProgressPage : public CInstallerPage, public IProgressListener, public IProgressListHost
{
public:
    CProgressPage();
    ~CProgressPage() override;

    HWND CreatePage(HWND parent, int runMode) override;
    void ApplyLayout() override;
    void Paint(HDC dc) override;
    // Shown unattended the page stays: the end of the run moves the wizard
    // on, not the showing of the page.
    void PostNext() override {}
    void OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Progress reports of the run.
    void SetProgressRange(WPARAM range) override;
    void SetProgressPosition(WPARAM position, bool forward) override;
    void FinishProgress() override;
    void BeginPackage(size_t index, size_t count, const std::wstring& displayName) override;
    void BeginUndo(size_t index) override;
    void SetPackageCount(size_t count) override;
    void ResetProgress() override;

    // What the progress list needs of its page.
    HWND PageWindow() const override { return m_hwnd; }
    HFONT PageFont() const override { return m_normalFont.Get(); }
    bool InstallsPackages() const override;
    std::wstring DisplayName(const CPackage& package) const override;
    LANGID InterfaceLanguage() const override;
    bool IsCancelling() const override;
    HWND CommandWindow() const override;
    bool IsCancelLocked() const override { return m_ninetyPercent; }
    void LockCancel() override { m_ninetyPercent = true; }
    void EnableCancelButton(bool enabled) override;
    void RepaintAroundList() override;

    CProgressList* List() const { return m_list.get(); }
    int CurrentPackage() const { return m_currentPackage; }

private:
    void CreateList();
    void SetTitleForMode();

    std::unique_ptr<CProgressList> m_list;
    int m_currentPackage = -1;
    size_t m_packageCount = 0;
    bool m_ninetyPercent = false;
    int m_separatorHeight = 0;
};
