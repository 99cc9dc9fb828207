// Which packages' files go into the installation cache, and when: up to a
// set number of packages are with the extraction threads at once, the rest
// wait in the order they were asked for; each package is written at most
// once in the life of the setup (a package whose caching failed may be asked
// for again by a later run), and nothing is sent again while the Windows
// Installer may be reading it.
#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <set>

class CCacheQueue
{
public:
    enum State
    {
        NotAsked,
        Waiting, // asked for, not yet with the extraction threads
        Sent,    // with the extraction threads
        Cached,
        Failed,
    };

    // How many packages may be with the extraction threads at once (one
    // unless told otherwise, never fewer).
    void SetParallel(std::size_t count);
    // Asks for a package behind those already waiting. A package that is
    // waiting, sent or cached is not asked for twice.
    void Ask(const void* package);
    // The next package for the extraction threads, now marked as sent; null
    // while as many as allowed are there or none is waiting.
    const void* Next();
    // The extraction threads' answer for a package they had.
    void Answered(const void* package, bool cached);

    State StateOf(const void* package) const;
    bool IsBusy() const { return !m_sent.empty(); }

private:
    std::map<const void*, State> m_states;
    std::deque<const void*> m_waiting;
    std::set<const void*> m_sent;
    std::size_t m_parallel = 1;
};
