/*
 * Shows a run's progress: texts for the run mode are drawn above a list of per-package rows placed
 * at (2, 300). The wizard reports the package count, each package's start, the progress range and
 * position, rollbacks and the end of the run. m_currentPackage stays -1 until the first package
 * begins, and Cancel is disabled until then and again during a rollback. Cancel and Close respect
 * a running rollback, let the wizard take over, and ask for confirmation before cancelling. A
 * reset replaces the list so a restarted wizard shows fresh rows.
 */
#include "ui/ProgressPage.h"

#include "config/Configuration.h"
#include "controls/BigButton.h"
#include "controls/ProgressList.h"
#include "resources/SkinImage.h"
#include "ui/AlertDialog.h"
#include "ui/Wizard.h"
#include "window/SkinDrawing.h"

namespace
{
constexpr int kInstall = 2;
constexpr int kUninstall = 4;
constexpr int kRepair = 8;
constexpr int kReservedHeight = 200;
constexpr POINT kListAt{2, 300};
constexpr long kSeparator = 838;
constexpr long kInstallWait = 40110;
constexpr long kUndoWait = 40116;

bool ForceRepair()
{
    // With no configuration this is false, so the plain repair texts and titles are used.
    CConfiguration* configuration = Ui::Configuration();
    return configuration && configuration->IsForceRepair();
}

// The texts of the maintenance runs: description at the bottom, title and
// its explanation at the top.
struct MaintenanceTexts
{
    long description;
    long title;
    long detail;
};

// Repair switches to the update texts under a forced repair. Install and every other mode get
// null, and Paint then draws no maintenance texts.
const MaintenanceTexts* MaintenanceTextsFor(int mode)
{
    static constexpr MaintenanceTexts kUninstallTexts{40126, 40122, 40124};
    static constexpr MaintenanceTexts kRepairTexts{40136, 40132, 40134};
    static constexpr MaintenanceTexts kUpdateTexts{40146, 40142, 40144};
    if (mode == kUninstall)
        return &kUninstallTexts;
    if (mode == kRepair)
        return ForceRepair() ? &kUpdateTexts : &kRepairTexts;
    return nullptr;
}
} // namespace

CProgressPage::CProgressPage() : CInstallerPage(L"CProgressPage") {}

CProgressPage::~CProgressPage() { m_list.reset(); }

void CProgressPage::CreateList()
{
    // The old list goes first so two never exist at once; with no page window m_list stays empty
    // and every list call below is skipped.
    m_list.reset();
    if (!m_hwnd)
        return;
    m_list = std::make_unique<CProgressList>(*this, kReservedHeight);
    m_list->CreateScrollParts();
    m_list->Move(kListAt.x, kListAt.y);
}

HWND CProgressPage::CreatePage(HWND parent, int runMode)
{
    const HWND window = CInstallerPage::CreatePage(parent, runMode);
    if (m_next)
        m_next->SetState(CBigButton::Disabled);
    AfterCreateControls();
    CreateList();
    if (CSkinImage* separator = SkinDrawing::Image(Ui::Resources(), kSeparator))
        m_separatorHeight = SkinDrawing::UnitHeight(separator);
    // The step markers stay only for an install run.
    if (runMode != kInstall)
        SetShowSteps(false);
    return window;
}

void CProgressPage::ApplyLayout()
{
    CInstallerPage::ApplyLayout();
    if (m_list)
        m_list->ApplyLayout();
}

void CProgressPage::SetTitleForMode()
{
    switch (Wizard::RunMode())
    {
    case kInstall:
        SetTitle(Text(40100));
        break;
    case kUninstall:
        SetTitle(Text(40120));
        break;
    case kRepair:
        SetTitle(Text(ForceRepair() ? 40140 : 40130));
        break;
    // A mode without its own case still gets the update title under a forced repair; otherwise the
    // title is left as it was.
    default:
        if (ForceRepair())
            SetTitle(Text(40140));
        break;
    }
}

void CProgressPage::Paint(HDC dc)
{
    SetTitleForMode();
    CInstallerPage::Paint(dc);
    const int right = Width() - 76;
    const int mode = Wizard::RunMode();
    if (mode == kInstall)
    {
        DrawBody(dc, NamedText(40012), m_largeFont.Get(), 38, 88, right);
        DrawComposed(dc, 718, 38, 138);
        DrawBody(dc, NamedText(40014), m_normalFont.Get(), 68, 141, right);
        DrawComposed(dc, 721, 38, 176);
        DrawBody(dc, NamedText(40016), m_normalFont.Get(), 68, 179, right);
        // The wait text becomes the undo text once the list is undoing; BeginUndo invalidates the
        // page on the first undo so this text gets repainted.
        const bool undoing = m_list && m_list->IsUndoing();
        DrawBody(dc, NamedText(undoing ? kUndoWait : kInstallWait), m_normalFont.Get(), 38, 280, right);
    }
    else if (const MaintenanceTexts* texts = MaintenanceTextsFor(mode))
    {
        DrawBody(dc, NamedText(texts->description), m_normalFont.Get(), 38, 280, right);
        const RECT title = DrawBody(dc, Text(texts->title), m_largeFont.Get(), 38, 90, right);
        DrawBody(dc, Text(texts->detail), m_normalFont.Get(), 38, title.bottom + 17, right);
    }
    DrawLogo(dc);
}

void CProgressPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const WORD command = LOWORD(wParam);
    // Notifications with a nonzero code and all commands except Cancel and Close go to the base
    // page.
    if (HIWORD(wParam) != 0 || (command != Cancel && command != CloseButton))
    {
        CInstallerPage::OnCommand(wParam, lParam);
        return;
    }
    if (m_list && m_list->IsUndoing())
        return; // a rollback runs to its end
    // Order matters: the wizard may take the cancel over, and only otherwise is the user asked.
    // After a yes the page marks itself busy and disables Cancel before the run is told, so a
    // second press finds Cancel disabled.
    IWizard* wizard = Wizard::Navigator();
    if (wizard && wizard->TakeOverCancel())
        return;
    if (!ConfirmCancel())
        return;
    SetBusy(true);
    DisableCancel();
    if (wizard)
        wizard->CancelRun();
}

LRESULT CProgressPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ACTIVATE)
    {
        // Deactivation is swallowed here and never reaches the base window procedure.
        if (LOWORD(wParam) == WA_INACTIVE)
            return 0;
        // The rows appear when the page does; cancelling waits for the
        // first package. Later activations (an answered question, a return
        // from another program) leave Cancel as the run left it.
        if (m_list)
            m_list->Populate();
        // Cancel is turned off only while no package has begun, since BeginPackage turns it on.
        if (m_currentPackage < 0)
            DisableCancel();
    }
    return CInstallerPage::WindowProc(message, wParam, lParam);
}

void CProgressPage::SetProgressRange(WPARAM range)
{
    if (m_list)
        m_list->SetPackageRange(static_cast<unsigned>(range));
}

void CProgressPage::SetProgressPosition(WPARAM position, bool)
{
    if (m_list)
        m_list->ReportProgress(static_cast<unsigned>(position));
}

void CProgressPage::FinishProgress()
{
    DismissAlert();
    if (m_list)
        m_list->ResetBars();
}

void CProgressPage::BeginPackage(size_t index, size_t, const std::wstring&)
{
    m_currentPackage = static_cast<int>(index);
    if (m_list)
        m_list->SetCurrentPackage(static_cast<int>(index));
    EnableCancel();
    // The ninety-percent flag applies to one package and starts cleared for each new one.
    m_ninetyPercent = false;
}

void CProgressPage::BeginUndo(size_t index)
{
    DismissAlert(); // a cancel question asked before the rollback began has no answer now
    m_currentPackage = static_cast<int>(index);
    // Read before UndoPackage is called, so it reflects whether the list was undoing before this
    // call; only then does the repaint happen.
    const bool first = m_list && !m_list->IsUndoing();
    if (m_list)
        m_list->UndoPackage(static_cast<int>(index));
    DisableCancel();
    if (first)
        Invalidate(true); // the text above the list says what happens now
}

void CProgressPage::SetPackageCount(size_t count)
{
    // -1 marks that no package has begun, which WindowProc checks to keep Cancel disabled.
    m_currentPackage = -1;
    m_packageCount = count;
}

void CProgressPage::ResetProgress()
{
    SetBusy(false);
    m_ninetyPercent = false;
    m_currentPackage = -1;
    m_packageCount = 0;
    // A new list in the first one's place, so the restarted wizard shows the
    // rows below the texts as before.
    CreateList();
    EnableCancel();
}

bool CProgressPage::InstallsPackages() const { return Wizard::RunMode() == kInstall; }

std::wstring CProgressPage::DisplayName(const CPackage& package) const
{
    IWizard* wizard = Wizard::Navigator();
    return wizard ? wizard->PackageDisplayName(package) : std::wstring();
}

LANGID CProgressPage::InterfaceLanguage() const
{
    IWizard* wizard = Wizard::Navigator();
    return wizard ? wizard->InterfaceLanguage() : 0;
}

bool CProgressPage::IsCancelling() const
{
    IWizard* wizard = Wizard::Navigator();
    // The page's own busy flag, set once a cancel is confirmed, counts as cancelling even before
    // the wizard reports it.
    return IsBusy() || (wizard && wizard->IsCancelling());
}

// While an alert has a window, commands go to it instead of the page.
HWND CProgressPage::CommandWindow() const
{
    // Past 90 % an open cancel question is closed as if cancelled.
    if (m_alert && m_alert->Handle())
        return m_alert->Handle();
    return m_hwnd;
}

void CProgressPage::EnableCancelButton(bool enabled)
{
    if (enabled)
        EnableCancel();
    else
        DisableCancel();
}

void CProgressPage::RepaintAroundList() { Invalidate(true); }
