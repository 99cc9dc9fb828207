// How the programs named for the end of an install are started. The setup
// runs elevated once an administrator has approved it, perhaps for a
// standard user at the desktop: a program it started itself would give that
// user an elevated product. An elevated setup therefore starts them with
// the rights of the desktop's shell, or not at all.
#pragma once

// What the choice rests on, read in this order; a step that cannot be taken
// leaves the facts after it at their defaults.
struct AutostartFacts
{
    bool setupElevated = false;   // the setup's token is elevated, or cannot be read
    bool rightsKeptApart = true;  // false where every process has the same rights (Wine)
    bool shellWindowFound = false;
    bool shellIsSetup = false;    // the shell's window belongs to the setup itself
    bool shellTokenTaken = false; // the shell's token was opened and copied for a start
    bool shellElevated = false;   // the shell's token is elevated, or cannot be read
};

enum class AutostartWay
{
    AsSetup,        // started by the setup itself, with its own rights
    WithShellToken, // started with the copy of the shell's token
    NotStarted,
};

struct AutostartChoice
{
    AutostartWay way;
    // For the setup's log, after "started " or "not started: ".
    const wchar_t* how;
};

AutostartChoice ChooseAutostartWay(const AutostartFacts& facts);
