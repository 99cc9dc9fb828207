// The arithmetic of the package progress list: the combined progress of the
// packages the main row stands for, percentages, the percentage text, and
// when cancelling is offered.
#pragma once

#include <cstddef>
#include <string>

namespace ProgressRules
{
// The main row's bar counts in tenths of a percent of all main and standard
// packages together: `value` of `range` of the running one, `completed` done.
unsigned CombinedValue(unsigned value, unsigned range, std::size_t completed, std::size_t packages);
// Where a bar at `position` of `range` goes back to while the rollback
// removes its package: for the main row (which stands for `packages` main
// and standard packages) to the boundary of the share below the last one
// shown, else to empty.
unsigned UndoTarget(unsigned position, unsigned range, bool mainRow, std::size_t packages);
// The bar's position while the removal reports `value` of `valueRange`:
// from `from` back to `to`.
unsigned UndoPosition(unsigned from, unsigned to, unsigned value, unsigned valueRange);
// Whole percent and per mille of a bar (0 without a range).
int Percent(unsigned position, unsigned range);
int PerMille(unsigned position, unsigned range);
// "42 %"; Hebrew in right-to-left layout puts the sign first: "% 42".
std::wstring PercentText(int percent, bool signFirst);

enum class CancelStep
{
    Leave,  // nothing changes
    Lock,   // past 90 %: tell the page and disable the cancel button
    Enable, // past 5 %: the cancel button is available
};
// What a progress report does to cancelling. Once locked for the running
// package it stays locked.
CancelStep CancelStepFor(bool locked, int perMille, int percent);
} // namespace ProgressRules
