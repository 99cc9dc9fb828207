/*
 * Maps progress record text onto a bar. OnProgress parses each record and hands resets,
 * action-info records and reports to their handlers. OnActionStart adds the per-action step that
 * the last action-info record set. All of them share m_state, so records must come in the
 * installer's order, and whatever the main window must see is appended to the caller's posts.
 * After a single script phase, execution fills 10% to 95% of the range and the next phase fills
 * the rest.
 */
#include "engine/ProgressMapper.h"

#include "base/AppMessages.h"

#include <algorithm>

namespace
{
// Position of the bar at the start of execution phase n after a second
// script-generation phase.
double SecondScriptPhaseStart(std::int32_t resetCount)
{
    // Each start is the previous one plus that phase's report weight: 0.2 + 0.35 = 0.55, 0.55 +
    // 0.05 = 0.6, 0.6 + 0.35 = 0.95; other counts give 0.
    switch (resetCount)
    {
    case 1: return 0.2;
    case 2: return 0.55;
    case 3: return 0.6;
    case 4: return 0.95;
    default: return 0.0;
    }
}

// Products of a real share and a tick count are cut towards zero.
std::int32_t Whole(double value) { return static_cast<std::int32_t>(value); }
} // namespace

// Reads fields in order and stops once the kind has enough: four for kind 0, three for kind 1, two
// otherwise. "1: 2 2: 1500" gives kind 2 with fields[2] = 1500, while "1: 0 2: 1000 3: 0" fails
// for want of field 4.
bool ParseProgressRecord(const std::wstring& text, ProgressRecord& record)
{
    record = ProgressRecord();
    size_t at = 0;
    for (int field = 1; field <= 4; ++field)
    {
        // "<digit>: <value>" with the value running to the next blank.
        if (at + 2 >= text.size() || text[at] != static_cast<wchar_t>(L'0' + field) || text[at + 1] != L':' ||
            text[at + 2] != L' ')
            return false;
        at += 3;
        const size_t end = text.find(L' ', at);
        const std::wstring value = text.substr(at, end == std::wstring::npos ? std::wstring::npos : end - at);
        if (value.empty())
            return false;
        size_t digits = value[0] == L'-' ? 1 : 0;
        std::int64_t number = 0;
        // Digits end at the first non-digit, and the value is held at INT32_MAX at every step, so
        // a long number cannot overflow.
        for (; digits < value.size() && value[digits] >= L'0' && value[digits] <= L'9'; ++digits)
            number = std::min<std::int64_t>(number * 10 + (value[digits] - L'0'), INT32_MAX);
        record.fields[field] = value[0] == L'-' ? -number : number;
        if (field == 1)
        {
            // The kind must be a single digit from 0 to 3.
            if (value.size() != 1 || number > 3)
                return false;
            record.kind = static_cast<int>(number);
        }
        const int needed = record.kind == 0 ? 4 : record.kind == 1 ? 3 : 2;
        if (field == needed)
            return true;
        if (end == std::wstring::npos)
            return false;
        at = end + 1;
    }
    return false;
}

void CProgressMapper::PostPosition(std::vector<ProgressPost>& posts) const
{
    posts.push_back({AppMessage::ProgressPosition, static_cast<WPARAM>(m_state.barPosition),
                     m_state.forward ? 1 : 0});
}

double CProgressMapper::PhaseCap() const
{
    // Each cap is where SecondScriptPhaseStart puts the next phase, so one phase's progress cannot
    // run into the next phase's share.
    switch (m_state.resetCount)
    {
    case 1: return 0.55;
    case 2: return 0.6;
    case 3: return 0.95;
    default: return 0.0;
    }
}

void CProgressMapper::OnProgress(const std::wstring& text, bool cancelled, std::vector<ProgressPost>& posts)
{
    // Stored before parsing, so that a backward reset arriving after cancel is taken as a
    // rollback.
    m_state.cancelled = cancelled;
    ProgressRecord record;
    if (!ParseProgressRecord(text, record))
        return;
    switch (record.kind)
    {
    case 0: OnReset(record, posts); break;
    case 1: OnActionInfo(record); break;
    case 2: OnReport(record, posts); break;
    default: break; // progress addition: nothing to show
    }
}

void CProgressMapper::OnReset(const ProgressRecord& record, std::vector<ProgressPost>& posts)
{
    ProgressState& s = m_state;
    const std::uint32_t total = static_cast<std::uint32_t>(std::max<std::int64_t>(record.fields[2], 0));
    const bool backward = record.fields[3] != 0;
    const bool script = record.fields[4] == 1;

    // Rollback rescales the range to the current position, so the whole rollback total brings the
    // bar back to 0: at 4000 with total 200, a 50-tick report moves it back 1000.
    if (s.cancelled && backward)
    {
        s.rollback = true;
        s.phaseTotal = total;
        s.barRange = static_cast<std::uint32_t>(std::max(s.barPosition, 0));
    }
    else if (script)
    {
        // Script reports move the bar by raw ticks against a range of ten times the total, so the
        // script phase fills the first tenth: total 500 gives range 5000.
        if (!s.scriptPhase)
        {
            s.barPosition = 0;
            s.barRange = s.phaseTotal = total * 10;
            posts.push_back({AppMessage::ProgressReset, s.barRange, 0});
        }
        else
        {
            // A script reset right after another keeps the range and switches execution to the
            // four-phase layout.
            s.secondScript = true;
            s.phaseTotal = total * 10;
            s.barPosition = static_cast<std::int32_t>(s.barRange / 10);
            PostPosition(posts);
        }
        s.resetCount = 0;
    }
    else
    {
        ++s.resetCount;
        if (s.barRange == 0 && !s.scriptPhase && !s.executing)
        {
            // No script-generation phase came first (some installer
            // implementations never announce one): start the bar as if an
            // empty one had, so that execution still moves it.
            s.barRange = total * 10;
            s.scriptPhase = true;
            posts.push_back({AppMessage::ProgressReset, s.barRange, 0});
        }
        if (s.scriptPhase)
        {
            // Execution starts at the end of the script share: 500 of 5000, or 1000 after a second
            // script phase.
            s.barPosition = static_cast<std::int32_t>(s.barRange / 10) * (s.secondScript ? 2 : 1);
            PostPosition(posts);
            s.executing = true;
        }
        else if (s.executing)
        {
            if (!s.secondScript)
            {
                s.executing = false;
                // Full reports at weight 0.85 end the main phase here as well, 500 + 4250 = 4750
                // of 5000, and later phases fill the rest at 0.05. This jump posts nothing until
                // the next report or step.
                s.barPosition = Whole(s.barRange * 0.95);
            }
            else
                s.barPosition = Whole(s.barRange * SecondScriptPhaseStart(s.resetCount));
        }
        s.phaseTotal = total;
    }
    s.scriptPhase = script;
    s.forward = !backward;
}

void CProgressMapper::OnActionInfo(const ProgressRecord& record)
{
    ProgressState& s = m_state;
    s.stepPerAction = record.fields[3] == 1;
    double weight = 0.05;
    if (s.executing && !s.secondScript)
        weight = 0.85;
    else if (s.executing)
        weight = s.resetCount == 2 || s.resetCount == 4 ? 0.05 : 0.35;
    // The action's ticks as a share of the phase total, times range and weight: 2 of 200 with
    // range 5000 and weight 0.85 give 42.5, cut to 42.
    s.tickStep = s.phaseTotal == 0
                     ? 0
                     : Whole(static_cast<double>(record.fields[2]) / s.phaseTotal * s.barRange * weight);
}

void CProgressMapper::OnReport(const ProgressRecord& record, std::vector<ProgressPost>& posts)
{
    ProgressState& s = m_state;
    const std::int64_t ticks = record.fields[2];
    if (ticks <= 0 || s.barRange == 0)
        return;
    std::int32_t move = 0;
    if (s.scriptPhase)
        move = static_cast<std::int32_t>(ticks);
    else
    {
        if (s.phaseTotal == 0)
            return;
        const double share = static_cast<double>(ticks) / s.phaseTotal;
        if (s.rollback)
            move = Whole(share * s.barRange);
        else if (!s.executing)
            move = Whole(share * s.barRange * 0.05);
        else if (!s.secondScript)
            move = Whole(share * s.barRange * 0.85);
        else if (ticks > static_cast<std::int64_t>(s.phaseTotal))
            move = 0;
        else
        {
            // Phases 2 and 4 weigh 0.05, phases 1 and 3 weigh 0.35. A move that would be zero, or
            // pass the range or the phase's cap, is dropped rather than shortened.
            move = Whole(share * s.barRange * (s.resetCount == 2 || s.resetCount == 4 ? 0.05 : 0.35));
            const std::int64_t candidate = static_cast<std::int64_t>(s.barPosition) + move;
            const double cap = PhaseCap();
            if (candidate <= s.barPosition || candidate > s.barRange || (cap > 0 && candidate > s.barRange * cap))
                return;
        }
    }
    s.barPosition += s.forward ? move : -move;
    PostPosition(posts);
}

void CProgressMapper::OnActionStart(std::vector<ProgressPost>& posts)
{
    ProgressState& s = m_state;
    if (!s.stepPerAction || s.barRange == 0)
        return;
    const std::int64_t candidate = static_cast<std::int64_t>(s.barPosition) + (s.forward ? s.tickStep : -s.tickStep);
    if (s.secondScript)
    {
        const double cap = PhaseCap();
        if (cap > 0 && candidate > s.barRange * cap)
            return;
        if (s.resetCount == 4 && candidate > s.barRange)
            return;
    }
    if (candidate < 0 || candidate > s.barRange)
        return;
    s.barPosition = static_cast<std::int32_t>(candidate);
    PostPosition(posts);
}
