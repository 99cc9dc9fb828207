// Start-up timing for whoever tunes how fast the first page comes: when the
// environment variable SETUP_STARTUP_TRACE names a file, every step of the
// start-up is written there as it ends, in milliseconds since the process
// was created, with the time since the step before and the thread that took
// it. Without the variable each call returns at once: nothing is measured,
// kept or written.
#pragma once

#include "base/Platform.h"

namespace StartupTrace
{
// Reads the variable and opens the file; first thing in the process.
void Begin();
// The end of one step; `step` is a string literal. Any thread may call.
void Mark(const wchar_t* step);
// True when a trace is being written.
bool On();
} // namespace StartupTrace
