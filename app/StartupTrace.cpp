#include "app/StartupTrace.h"

#include "base/UniqueHandle.h"

#include <cstdio>
#include <mutex>

namespace
{
constexpr wchar_t kTraceVariable[] = L"SETUP_STARTUP_TRACE";

struct TraceState
{
    CUniqueFile file;
    std::mutex lock;          // one line at a time, from any thread
    LARGE_INTEGER frequency{};
    LARGE_INTEGER begun{};    // the counter at Begin
    double begunMs = 0;       // Begin, in milliseconds since the process was created
    double lastMs = 0;
};

TraceState& State()
{
    static TraceState state;
    return state;
}

// Written once in Begin, before any other thread exists; read-only after.
bool g_on = false;

ULONGLONG Ticks(const FILETIME& time)
{
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// The precise clock where the system has one (it has the resolution of the
// timer interrupt otherwise, which only blurs the first line).
FILETIME Now()
{
    using PreciseTime = void(WINAPI*)(LPFILETIME);
    static const auto precise = reinterpret_cast<PreciseTime>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "GetSystemTimePreciseAsFileTime")));
    FILETIME now{};
    if (precise)
        precise(&now);
    else
        ::GetSystemTimeAsFileTime(&now);
    return now;
}

void WriteLine(TraceState& state, const char* line, int length)
{
    DWORD written = 0;
    if (length > 0)
        ::WriteFile(state.file.Get(), line, static_cast<DWORD>(length), &written, nullptr);
}
} // namespace

namespace StartupTrace
{
void Begin()
{
    wchar_t path[MAX_PATH + 1] = {};
    const DWORD length = ::GetEnvironmentVariableW(kTraceVariable, path, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH)
        return;
    TraceState& state = State();
    state.file.Reset(::CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!state.file)
        return;
    ::QueryPerformanceFrequency(&state.frequency);
    ::QueryPerformanceCounter(&state.begun);
    const FILETIME now = Now();
    FILETIME created{};
    FILETIME unused[3] = {};
    if (::GetProcessTimes(::GetCurrentProcess(), &created, &unused[0], &unused[1], &unused[2]) &&
        Ticks(now) > Ticks(created))
        state.begunMs = static_cast<double>(Ticks(now) - Ticks(created)) / 10000.0;
    g_on = true;
    const char header[] = "# ms since the process was created, ms since the line before, thread, step\r\n";
    WriteLine(state, header, static_cast<int>(sizeof header - 1));
    Mark(L"process start to the program's entry");
}

void Mark(const wchar_t* step)
{
    if (!g_on)
        return;
    TraceState& state = State();
    const std::lock_guard<std::mutex> guard(state.lock); // taken first: the lines stay in time order
    LARGE_INTEGER now{};
    ::QueryPerformanceCounter(&now);
    const double ms = state.begunMs + static_cast<double>(now.QuadPart - state.begun.QuadPart) * 1000.0 /
                                          static_cast<double>(state.frequency.QuadPart);
    char line[256] = {};
    const int length = std::snprintf(line, sizeof line, "%9.1f %+8.1f %6lu %ls\r\n", ms, ms - state.lastMs,
                                     ::GetCurrentThreadId(), step);
    state.lastMs = ms;
    WriteLine(state, line, length < static_cast<int>(sizeof line) ? length : static_cast<int>(sizeof line) - 1);
}

bool On() { return g_on; }
} // namespace StartupTrace
