#include "app/AutostartWay.h"

AutostartChoice ChooseAutostartWay(const AutostartFacts& facts)
{
    if (!facts.setupElevated)
        return {AutostartWay::AsSetup, L"by the setup, which is not elevated"};
    // Wine reads every token as elevated, the shell's too, and has no
    // shell window: there are no lower rights to start with.
    if (!facts.rightsKeptApart)
        return {AutostartWay::AsSetup, L"by the setup: this system keeps no rights apart (Wine)"};
    if (!facts.shellWindowFound)
        return {AutostartWay::NotStarted, L"the setup is elevated and no desktop shell runs to lend its rights"};
    if (facts.shellIsSetup)
        return {AutostartWay::NotStarted, L"the setup is elevated and is the desktop shell itself"};
    if (!facts.shellTokenTaken)
        return {AutostartWay::NotStarted, L"the setup is elevated and cannot take the desktop shell's rights"};
    // The user at the desktop has those rights already: the program gets
    // nothing that user could not start.
    if (facts.shellElevated)
        return {AutostartWay::WithShellToken, L"with the desktop shell's rights, which are elevated too"};
    return {AutostartWay::WithShellToken, L"with the desktop shell's rights"};
}
