// What the pages need of the application while the wizard runs: its
// navigation, and the few process-wide values every page reads.
#pragma once

#include "base/Platform.h"
#include "run/RollbackPlan.h"

#include <string>

class CPackage;
class CPackageEngine;
class CStepIndicator;

// Why the last run stopped, for the interruption page.
struct RunInterruption
{
    bool failed = false; // else cancelled, or stopped by an answered error
    UndoneChanges undone = UndoneChanges::NotTried;
};

// The application's navigation operations, as the pages call them.
class IWizard
{
public:
    virtual ~IWizard() = default;
    virtual void NextPage() = 0;
    virtual void PreviousPage() = 0;
    virtual void RestartWizard() = 0;
    virtual void CancelRun() = 0;
    virtual void CloseWizard() = 0;
    // Ends the wizard after its last page: offers the restart a run asked
    // for, else starts the installed programs when `startPrograms` (and the
    // run installed them), then closes.
    virtual void FinishWizard(bool startPrograms) = 0;
    virtual void ActivateLastPage() = 0;
    // The application's own handling of cancel while a program package
    // runs; true when it took the cancel over.
    virtual bool TakeOverCancel() = 0;
    // Ends the setup because incompatible software blocks the install.
    virtual void CloseBlocked() = 0;
    // Starts an install (2), uninstall (4) or repair (8) run.
    virtual void StartRun(int mode) = 0;
    // The run mode of the application and of the pages from now on.
    virtual void ChooseRunMode(int mode) = 0;
    // True while the wizard updates an installed product.
    virtual bool IsUpdateMode() const = 0;
    // How the last run that did not succeed ended.
    virtual RunInterruption LastInterruption() const = 0;
    // True while a run is being cancelled or the wizard is closing.
    virtual bool IsCancelling() const = 0;
    // The licence file of the chosen language, extracted into the cache;
    // its full path.
    virtual std::wstring LicenceFile() = 0;
    // A package's name in the language of the run.
    virtual std::wstring PackageDisplayName(const CPackage& package) = 0;
    // The language of the user interface.
    virtual LANGID InterfaceLanguage() const = 0;
};

namespace Wizard
{
// The navigation the pages talk back to; null outside a wizard.
IWizard* Navigator();
void SetNavigator(IWizard* wizard);
// The run mode of the pages created last (2 install, 4 uninstall, 8 repair).
int RunMode();
void SetRunMode(int mode);
// The step indicator the pages draw in their title band; may be null.
CStepIndicator* Steps();
void SetSteps(CStepIndicator* steps);
// The package engine whose rules the pages ask (the licence page: is a
// newer version already installed); may be null.
CPackageEngine* Engine();
void SetEngine(CPackageEngine* engine);
// The page hidden by its minimise button, shown again when the application
// is activated; null when none is minimised.
HWND MinimisedPage();
void SetMinimisedPage(HWND page);
} // namespace Wizard
