// Turns the Windows Installer's progress records into positions of the
// setup's own progress bar. The script-generation phase runs over the bar's
// first tenth in raw ticks; execution phases are compressed into the rest
// with fixed weights, and the bar jumps to fixed fractions when a new
// execution phase starts. Pure: the caller posts what it is told to post.
#pragma once

#include "base/Platform.h"

#include <cstdint>
#include <string>
#include <vector>

struct ProgressState
{
    std::uint32_t barRange = 0;
    std::int32_t barPosition = 0;
    std::uint32_t phaseTotal = 0;
    std::int32_t tickStep = 0;
    bool stepPerAction = false;
    bool forward = true;
    bool scriptPhase = false;
    bool secondScript = false;
    bool executing = false;
    bool rollback = false;
    std::int32_t resetCount = -1;
    bool cancelled = false;
};

// A message for the main window: ProgressReset (wParam the range) or
// ProgressPosition (wParam the position, lParam 1 forward, 0 backward).
struct ProgressPost
{
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const ProgressPost& other) const
    {
        return message == other.message && wParam == other.wParam && lParam == other.lParam;
    }
};

// The numbered fields of a progress record ("1: 0 2: 1000 3: 0 4: 1").
struct ProgressRecord
{
    int kind = -1;
    std::int64_t fields[5] = {}; // fields[n] for n = 1..4
};

// False when the text is not a complete record of its kind.
bool ParseProgressRecord(const std::wstring& text, ProgressRecord& record);

class CProgressMapper
{
public:
    void Reset() { m_state = ProgressState(); }
    const ProgressState& State() const { return m_state; }

    // A progress record; `cancelled` is the engine's cancel flag at that moment.
    void OnProgress(const std::wstring& text, bool cancelled, std::vector<ProgressPost>& posts);
    // An action start.
    void OnActionStart(std::vector<ProgressPost>& posts);

private:
    void OnReset(const ProgressRecord& record, std::vector<ProgressPost>& posts);
    void OnActionInfo(const ProgressRecord& record);
    void OnReport(const ProgressRecord& record, std::vector<ProgressPost>& posts);
    void PostPosition(std::vector<ProgressPost>& posts) const;
    // The share of the bar that this execution phase may reach (0 for none).
    double PhaseCap() const;

    ProgressState m_state;
};
