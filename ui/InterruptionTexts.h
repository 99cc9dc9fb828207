// Which texts the interruption page shows: by the run mode, and for an
// install by how the run stopped and what became of its changes.
#pragma once

#include "ui/Wizard.h"

struct InterruptionTexts
{
    long bandTitle = 0;
    long heading = 0;
    long description = 0; // 0: none
    int nameArguments = 0; // how many "%s" of the description take the product's name
};

// False for a run mode without an interruption text (the band stays empty).
bool ChooseInterruptionTexts(int runMode, bool updating, const RunInterruption& why, InterruptionTexts& texts);
