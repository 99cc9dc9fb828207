// What the pages need of the application while the wizard runs: its
// navigation, and the few process-wide values every page reads.
#pragma once

#include "app/Platform.h"

class CStepIndicator;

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
    virtual void ActivateLastPage() = 0;
    // The application's own handling of cancel while a program package
    // runs; true when it took the cancel over.
    virtual bool TakeOverCancel() = 0;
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
// The page hidden by its minimise button, shown again when the application
// is activated; null when none is minimised.
HWND MinimisedPage();
void SetMinimisedPage(HWND page);
} // namespace Wizard
