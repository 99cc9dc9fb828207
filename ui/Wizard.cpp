/*
 * Keeps the wizard's process-wide values in one function-local static, so they start null or zero
 * on first use regardless of static initialisation order. Each getter and setter only reads or
 * writes its field; the pointers are held, never freed.
 */
#include "ui/Wizard.h"

namespace
{
struct WizardState
{
    IWizard* navigator = nullptr;
    int runMode = 0;
    CStepIndicator* steps = nullptr;
    CPackageEngine* engine = nullptr;
    HWND minimisedPage = nullptr;
};

WizardState& State()
{
    static WizardState state;
    return state;
}
} // namespace

namespace Wizard
{
IWizard* Navigator() { return State().navigator; }
void SetNavigator(IWizard* wizard) { State().navigator = wizard; }
int RunMode() { return State().runMode; }
void SetRunMode(int mode) { State().runMode = mode; }
CStepIndicator* Steps() { return State().steps; }
void SetSteps(CStepIndicator* steps) { State().steps = steps; }
CPackageEngine* Engine() { return State().engine; }
void SetEngine(CPackageEngine* engine) { State().engine = engine; }
HWND MinimisedPage() { return State().minimisedPage; }
void SetMinimisedPage(HWND page) { State().minimisedPage = page; }
} // namespace Wizard
