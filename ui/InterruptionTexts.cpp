/*
 * Maps a run mode to the band title, heading and description identifiers and the count of name
 * arguments. Only an install varies with how the run stopped. Uninstall and repair have fixed
 * texts without name arguments, and any other mode answers false, leaving `texts` untouched.
 */
#include "ui/InterruptionTexts.h"

namespace
{
constexpr int kInstall = 2;
constexpr int kUninstall = 4;
constexpr int kRepair = 8;

constexpr long kInstallBand = 40700;
constexpr long kInstallInterrupted = 40702;
constexpr long kInstallInterruptedText = 40704;
constexpr long kInstallCancelled = 40730;
constexpr long kInstallFailed = 40732;
constexpr long kChangesUndone = 40734;
constexpr long kSomeChangesStay = 40736;
} // namespace

bool ChooseInterruptionTexts(int runMode, bool updating, const RunInterruption& why, InterruptionTexts& texts)
{
    switch (runMode)
    {
    case kInstall:
        // When undoing was not tried, the interrupted heading is shown with a description taking
        // the name twice.
        if (why.undone == UndoneChanges::NotTried)
            // An update stopped part way leaves the older version, which the
            // text would deny.
            texts = {kInstallBand, kInstallInterrupted, updating ? 0 : kInstallInterruptedText, 2};
        else
            texts = {kInstallBand, why.failed ? kInstallFailed : kInstallCancelled,
                     why.undone == UndoneChanges::All ? kChangesUndone : kSomeChangesStay, 1};
        return true;
    case kUninstall:
        texts = {40710, 40712, 40714, 0};
        return true;
    case kRepair:
        texts = {40720, 40722, 40724, 0};
        return true;
    default:
        return false;
    }
}
