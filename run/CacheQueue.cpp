/*
 * Tracks each package by pointer through its states. Ask queues it, Next hands it out while slots
 * are free, and Answered records the outcome and frees the slot.
 */
#include "run/CacheQueue.h"

#include <algorithm>

void CCacheQueue::SetParallel(std::size_t count)
{
    m_parallel = std::max<std::size_t>(1, count);
}

void CCacheQueue::Ask(const void* package)
{
    if (!package)
        return;
    const State state = StateOf(package);
    // Failed and never-asked packages may be queued again.
    if (state == Waiting || state == Sent || state == Cached)
        return;
    m_states[package] = Waiting;
    m_waiting.push_back(package);
}

const void* CCacheQueue::Next()
{
    // Only sent, unanswered packages use up a slot.
    if (m_sent.size() >= m_parallel || m_waiting.empty())
        return nullptr;
    const void* next = m_waiting.front();
    m_waiting.pop_front();
    m_sent.insert(next);
    m_states[next] = Sent;
    return next;
}

void CCacheQueue::Answered(const void* package, bool cached)
{
    // An answer for a package that was not sent is ignored.
    if (!package || m_sent.erase(package) == 0)
        return;
    m_states[package] = cached ? Cached : Failed;
}

CCacheQueue::State CCacheQueue::StateOf(const void* package) const
{
    const auto found = m_states.find(package);
    return found == m_states.end() ? NotAsked : found->second;
}
