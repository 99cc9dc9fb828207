#include "run/CacheQueue.h"

void CCacheQueue::Ask(const void* package)
{
    if (!package)
        return;
    const State state = StateOf(package);
    if (state == Waiting || state == Sent || state == Cached)
        return;
    m_states[package] = Waiting;
    m_waiting.push_back(package);
}

const void* CCacheQueue::Next()
{
    if (m_sent || m_waiting.empty())
        return nullptr;
    m_sent = m_waiting.front();
    m_waiting.pop_front();
    m_states[m_sent] = Sent;
    return m_sent;
}

void CCacheQueue::Answered(const void* package, bool cached)
{
    if (!package || package != m_sent)
        return;
    m_sent = nullptr;
    m_states[package] = cached ? Cached : Failed;
}

CCacheQueue::State CCacheQueue::StateOf(const void* package) const
{
    const auto found = m_states.find(package);
    return found == m_states.end() ? NotAsked : found->second;
}
