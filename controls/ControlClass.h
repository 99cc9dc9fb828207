// The window classes of the setup's own controls share one shape: redrawn
// whole when resized, routed to their window objects, painted on the window
// colour until they draw themselves.
#pragma once

#include "base/Platform.h"

namespace ControlClass
{
enum class Cursor
{
    None,
    Arrow,
};

// Registers the class once per process; later calls change nothing.
void Register(const wchar_t* className, HINSTANCE instance, Cursor cursor);
} // namespace ControlClass
